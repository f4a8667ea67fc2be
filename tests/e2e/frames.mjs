// Sample frames for the output page: the end-to-end pictures and the render benchmark share them.
// Pictures are drawn in the page (`drawPictures`) so they need no files.

export const theme = {
  background: { kind: "gradient", from: "#0B0B0B", to: "#1a1510", angle: 120 },
  dim: 0,
  text: {
    fontFamily: 'Inter, "Segoe UI", system-ui, sans-serif',
    weight: 700,
    sizeMode: "auto",
    size: 104,
    color: "#FAFAFA",
    shadow: { blur: 18, opacity: 75 },
    outline: { width: 0, color: "#000000" },
    align: "center",
    verticalAlign: "middle",
    uppercase: false,
    lineHeight: 122,
    marginX: 7,
    marginY: 13,
  },
  reference: { position: "below", size: 50, color: "#D4A76A" },
  transition: { kind: "fade", ms: 300 },
};

export const branding = { name: "Iglesia Central", colors: { primary: "#D4A76A", secondary: "#C8C8C8", panel: "#0B0B0B" }, logo: null };

export function baseFrame(overrides = {}) {
  return {
    theme,
    branding,
    background: theme.background,
    media: null,
    text: null,
    announcement: null,
    lowerThird: null,
    props: null,
    alerts: null,
    black: false,
    ...overrides,
  };
}

// Runs in the page: returns {poster, logo, photo} as PNG data addresses.
export function drawPictures() {
  const draw = (w, h, paint) => {
    const canvas = document.createElement("canvas");
    canvas.width = w;
    canvas.height = h;
    paint(canvas.getContext("2d"), w, h);
    return canvas.toDataURL("image/png");
  };
  const poster = draw(800, 600, (ctx, w, h) => {
    const g = ctx.createLinearGradient(0, 0, w, h);
    g.addColorStop(0, "#1d4e89");
    g.addColorStop(1, "#f2a541");
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, w, h);
    ctx.fillStyle = "#ffffff";
    ctx.beginPath();
    ctx.arc(400, 300, 150, 0, Math.PI * 2);
    ctx.fill();
  });
  const logo = draw(400, 200, (ctx) => {
    ctx.fillStyle = "#D4A76A";
    ctx.beginPath();
    ctx.arc(100, 100, 90, 0, Math.PI * 2);
    ctx.fill();
    ctx.fillRect(210, 60, 180, 80);
  });
  const photo = draw(1920, 1080, (ctx, w, h) => {
    const g = ctx.createLinearGradient(0, h, w, 0);
    g.addColorStop(0, "#2f5d50");
    g.addColorStop(1, "#c7d6a8");
    ctx.fillStyle = g;
    ctx.fillRect(0, 0, w, h);
    for (let i = 0; i < 12; i++) {
      ctx.fillStyle = `rgba(255,255,255,${0.05 + i * 0.02})`;
      ctx.beginPath();
      ctx.arc(160 * i, 300 + 40 * (i % 5), 120, 0, Math.PI * 2);
      ctx.fill();
    }
  });
  return { poster, logo, photo };
}

const lyric = ["Cuán grande es Él", "mi corazón entona la canción", "cuán grande es Él", "cuán grande es Él"];

// The frames by name, given the pictures drawn in the page.
export function sampleFrames({ poster, logo, photo }) {
  const withLogo = (position) => ({ ...branding, logo: { src: logo, aspect: 2, display: { position, size: 14, opacity: 90, margin: 3 } } });
  const announcement = (layout) => ({
    announcement: {
      title: "Cena de la iglesia",
      body: "Sábado 20:00 en el salón principal\nTraigan un plato para compartir",
      image: { src: poster },
      layout,
    },
    text: { slideId: "a", lines: [] },
  });
  const person = (style) => ({ lowerThird: { name: "Ana Pérez", role: "Pastora", title: "Iglesia Central", style, startedAt: 0, expiresAt: null } });
  return {
    lyric: baseFrame({ text: { slideId: "l1", lines: lyric } }),
    scripture: baseFrame({
      text: {
        slideId: "s1",
        lines: ["Porque de tal manera amó Dios al mundo, que ha dado a su Hijo unigénito, para que todo aquel que en él cree, no se pierda, mas tenga vida eterna."],
        reference: "Juan 3:16 (RVR1960)",
      },
    }),
    "announcement-text": baseFrame({ ...announcement("text_only"), announcement: { ...announcement("text_only").announcement, image: null } }),
    "announcement-left": baseFrame(announcement("image_left")),
    "announcement-right": baseFrame(announcement("image_right")),
    "announcement-background": baseFrame(announcement("image_background")),
    "lower-third-bar": baseFrame(person("bar")),
    "lower-third-band": baseFrame(person("band")),
    "alert-banner": baseFrame({
      text: { slideId: "l1", lines: lyric },
      alerts: { message: "Se busca al dueño del auto gris patente ABC 123", position: "bottom", mode: "banner", startedAt: 0, expiresAt: null },
    }),
    logo: baseFrame({ branding: withLogo("center"), props: { kind: "logo" }, text: { slideId: "l1", lines: lyric } }),
    "logo-name": baseFrame({ props: { kind: "logo" } }),
    watermark: baseFrame({ branding: withLogo("bottom_right"), props: { kind: "watermark" }, text: { slideId: "l1", lines: lyric } }),
    "image-four-lines": fourLinesOverImage(photo),
  };
}

export function fourLinesOverImage(photo) {
  return baseFrame({
    theme: { ...theme, dim: 25, text: { ...theme.text, shadow: { blur: 24, opacity: 90 }, outline: { width: 3, color: "#000000" } } },
    background: { kind: "image", src: photo, fit: "cover" },
    text: { slideId: "l1", lines: lyric },
  });
}

export function tickerFrame(startedAt) {
  return baseFrame({
    text: { slideId: "l1", lines: lyric },
    alerts: { message: "Bienvenidos a la reunión de hoy · Los niños pasan al salón de la escuela dominical", position: "bottom", mode: "ticker", startedAt, expiresAt: null },
  });
}

export function lyricFrame(slideId = "l1") {
  return baseFrame({ text: { slideId, lines: lyric } });
}
