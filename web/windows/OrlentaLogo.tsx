interface Props {
  height?: number;
  glow?: boolean;
  className?: string;
}

const VIEW_WIDTH = 1176;
const VIEW_HEIGHT = 226;

// "Orlen" in outline strokes, then the gold mark, a beam of light over "ta" drawn in a 1000-unit
// square and scaled into place.
const GRAY_PATH =
  "M113 20C50 20 8 62 8 113s42 93 105 93 105-42 105-93S176 20 113 20Zm0 34c39 0 66 26 66 59s-27 59-66 59-66-26-66-59 27-59 66-59Z" +
  "M262 24h84c46 0 74 22 74 60 0 28-15 47-40 55l50 63h-45l-45-58h-40v58h-38Zm38 32v56h44c22 0 36-10 36-28s-14-28-36-28Z" +
  "M470 24h38v146h102v32H470Z" +
  "M642 24h140v32H680v40h92v32h-92v42h104v32H642Z" +
  "M814 24h34l96 122V24h38v178h-34l-96-122v122h-38Z";
const GOLD_PATH =
  "M40 40h920v150H580v770H420V190H40Z" +
  "M1200 960 1700 40h170l500 920h-175l-110-210h-600l-110 210Zm360-370h440l-220-410Z";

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
