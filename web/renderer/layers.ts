// Background and full-picture media layers.
import { FRAME_HEIGHT, FRAME_WIDTH, type FrameBackground } from "./frame";
import { cssAngleGradient, drawFitted, finite, type PaintEnv } from "./draw";
import { videoFailed } from "./mediaCache";

function imagePicture(image: HTMLImageElement) {
  return { source: image, width: image.naturalWidth, height: image.naturalHeight };
}

function videoPicture(video: HTMLVideoElement) {
  return { source: video, width: video.videoWidth, height: video.videoHeight };
}

// Returns whether the background is a video (animated, ready or not, unless it failed).
export function paintBackground(env: PaintEnv): boolean {
  const { ctx, theme } = env;
  const background: FrameBackground = env.frame.background ?? theme.background;
  ctx.fillStyle = "#000";
  ctx.fillRect(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
  let video = false;
  switch (background.kind) {
    case "color":
      ctx.fillStyle = background.color;
      ctx.fillRect(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
      break;
    case "gradient":
      ctx.fillStyle = cssAngleGradient(ctx, background.from, background.to, background.angle);
      ctx.fillRect(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
      break;
    case "image": {
      const image = env.lookups.image(background.src, env.repaint);
      if (image) drawFitted(ctx, imagePicture(image), background.fit);
      break;
    }
    case "video": {
      video = !videoFailed(background.src);
      const element = env.lookups.video(background.src);
      if (element) drawFitted(ctx, videoPicture(element), background.fit);
      break;
    }
    default:
      throw new Error(`tipo de fondo desconocido: ${String((background as { kind?: unknown }).kind)}`);
  }
  const dim = finite(theme.dim, "oscurecimiento");
  if (dim > 0) {
    ctx.fillStyle = `rgba(0,0,0,${dim / 100})`;
    ctx.fillRect(0, 0, FRAME_WIDTH, FRAME_HEIGHT);
  }
  return video;
}

// Returns whether the medium is a video that has not failed.
export function paintMedia(env: PaintEnv): boolean {
  const media = env.frame.media;
  if (!media) return false;
  if (media.kind === "video") {
    const element = env.lookups.video(media.src);
    if (element) drawFitted(env.ctx, videoPicture(element), media.fit);
    return !videoFailed(media.src);
  }
  const image = env.lookups.image(media.src, env.repaint);
  if (image) drawFitted(env.ctx, imagePicture(image), media.fit);
  return false;
}

export { imagePicture };
