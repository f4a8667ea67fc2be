interface Props {
  height?: number;
  glow?: boolean;
  className?: string;
}

const VIEW_WIDTH = 1176;
const VIEW_HEIGHT = 226;

// "ORLEN" in grey and "TA" in gold, both with caps from y 53 to 206. The gold part is drawn in
// its own units and scaled into place by the transform below.
const GRAY_PATH =
  "M10 129.5a90 76.5 0 1 0 180 0a90 76.5 0 1 0-180 0ZM40 129.5a60 46.5 0 1 1 120 0a60 46.5 0 1 1-120 0Z" +
  "M225 53h80c35 0 58 20 58 45s-18 40-40 43l47 65h-36l-44-62h-35v62h-30ZM255 80v40h48c15 0 26-8 26-20s-11-20-26-20Z" +
  "M400 53h30v125h80v28H400Z" +
  "M545 53h125v28h-95v35h85v27h-85v35h97v28H545Z" +
  "M705 53h30l95 106V53h30v153h-30l-95-106v106h-30Z";
const GOLD_PATH =
  "M0 0h1955v451H1203v1849H752V451H0Z" + "M2195 2300 2950 0h445l755 2300h-470l-150-470h-760l-150 470ZM2950 1400h490l-245-760Z";

export function OrlentaLogo({ height = 24, glow = false, className }: Props) {
  const classes = [glow ? "animate-glow" : "", "shrink-0", className ?? ""].join(" ").replace(/\s+/g, " ").trim();
  return (
    <svg
      role="img"
      aria-label="Orlenta"
      viewBox={`0 0 ${VIEW_WIDTH} ${VIEW_HEIGHT}`}
      height={height}
      width={(height * VIEW_WIDTH) / VIEW_HEIGHT}
      className={classes}
      xmlns="http://www.w3.org/2000/svg"
    >
      <title>Orlenta</title>
      <path style={{ fill: "var(--orl-logo-gray, #C8C8C8)" }} fillRule="evenodd" d={GRAY_PATH} />
      <path fill="#D4A76A" fillRule="evenodd" transform="translate(894 53) scale(0.0665)" d={GOLD_PATH} />
    </svg>
  );
}
