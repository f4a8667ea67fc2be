import { act, fireEvent, render, screen } from "@testing-library/react";
import { beforeEach, describe, expect, it, vi } from "vitest";
import type { MediaRecord, MediaUsage } from "../../console/mediaApi";
import { MediaDetailPanel } from "./MediaDetailPanel";

const ipc = vi.hoisted(() => ({ invokeCommand: vi.fn() }));
vi.mock("../../windows/ipc", async (original) => ({
  ...(await original<typeof import("../../windows/ipc")>()),
  invokeCommand: ipc.invokeCommand,
}));

function record(id: number, name: string): MediaRecord {
  return { id, kind: "video", name, path: `/m/${id}.mp4`, thumbPath: null, width: null, height: null, sizeBytes: 800, folderId: null, tags: [], createdAt: 0 };
}

describe("MediaDetailPanel", () => {
  let answers: Map<number, (usage: MediaUsage) => void>;
  beforeEach(() => {
    answers = new Map();
    ipc.invokeCommand.mockReset();
    ipc.invokeCommand.mockImplementation((command: string, args: { id: number }) => {
      if (command !== "media_usage") return Promise.resolve(null);
      return new Promise((resolve) => answers.set(args.id, resolve));
    });
  });

  it("drops a usage answer that comes after the panel moved on, and hides facts it does not know", async () => {
    const props = { folders: [], onChanged: () => {}, onDeleted: () => {}, onNotice: () => {} };
    const { rerender } = render(<MediaDetailPanel row={record(1, "Uno")} {...props} />);
    rerender(<MediaDetailPanel row={record(2, "Dos")} {...props} />);
    await act(async () => answers.get(1)!({ services: ["Viejo"], themes: [] }));
    expect(screen.queryByText(/En uso/)).toBeNull();
    await act(async () => answers.get(2)!({ services: [], themes: ["Azul"] }));
    expect(screen.getByText("En uso: tema «Azul»")).toBeInTheDocument();
    expect(screen.getByRole("textbox", { name: "Nombre" })).toHaveValue("Dos");
    expect(screen.getByText("Video")).toBeInTheDocument();
    expect(screen.queryByText("Tamaño")).toBeNull();
    expect(screen.getByText("1 KB")).toBeInTheDocument();
  });

  it("plays a video again from its start when it ends, never through the element's own loop", () => {
    const play = vi.spyOn(HTMLMediaElement.prototype, "play").mockResolvedValue(undefined);
    const { container } = render(<MediaDetailPanel row={record(3, "Tres")} folders={[]} onChanged={() => {}} onDeleted={() => {}} onNotice={() => {}} />);
    const video = container.querySelector("video")!;
    expect(video.loop).toBe(false);
    video.currentTime = 12;
    fireEvent.ended(video);
    expect(video.currentTime).toBe(0);
    expect(play).toHaveBeenCalled();
    play.mockRestore();
  });
});
