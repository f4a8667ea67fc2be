import { describe, expect, it, vi } from "vitest";
import { fileUrl, thumbnailUrl } from "./mediaApi";

vi.mock("../shell", () => import("../test/shellMock"));

const video = "http://127.0.0.1:4000/t0k/";
const asset = "asset://localhost/";

describe("media addresses follow the medium's kind", () => {
  it.each([
    ["a video", { kind: "video", path: "/d/media/a.mp4", thumbPath: null }, video + "%2Fd%2Fmedia%2Fa.mp4", video + "%2Fd%2Fmedia%2Fa.mp4"],
    ["a video with a thumbnail", { kind: "video", path: "/d/media/a.webm", thumbPath: "/d/media/thumbs/a.jpg" }, video + "%2Fd%2Fmedia%2Fa.webm", asset + "%2Fd%2Fmedia%2Fthumbs%2Fa.jpg"],
    ["a picture", { kind: "image", path: "/d/media/b.png", thumbPath: "/d/media/thumbs/b.jpg" }, asset + "%2Fd%2Fmedia%2Fb.png", asset + "%2Fd%2Fmedia%2Fthumbs%2Fb.jpg"],
  ] as const)("%s", (_, row, file, thumbnail) => {
    expect(fileUrl(row)).toBe(file);
    expect(thumbnailUrl(row)).toBe(thumbnail);
  });
});
