import { afterEach, describe, expect, it, vi } from "vitest";
import { Channel, convertFileSrc, invoke, listen, receive, withoutMediaToken } from "./host";

function installPort(post: (cmd: string, args: unknown) => Promise<unknown>) {
  window.__orlentaIpc = { label: "main", post };
}

afterEach(() => {
  delete window.__orlentaIpc;
});

describe("Channel", () => {
  it("hands messages on in index order, whatever order they arrive in", () => {
    const seen: number[] = [];
    const channel = new Channel<number>((n) => seen.push(n));
    for (const index of [2, 0, 4, 1, 3]) receive({ kind: "channel", id: channel.id, index, message: index * 10 });
    expect(seen).toEqual([0, 10, 20, 30, 40]);
  });

  it("drops repeated indexes and holds back a gap until it fills", () => {
    const seen: string[] = [];
    const channel = new Channel<string>((m) => seen.push(m));
    receive({ kind: "channel", id: channel.id, index: 1, message: "b" });
    expect(seen).toEqual([]);
    receive({ kind: "channel", id: channel.id, index: 0, message: "a" });
    receive({ kind: "channel", id: channel.id, index: 0, message: "again" });
    expect(seen).toEqual(["a", "b"]);
  });

  it("keeps delivering after the end marker until every counted message is in, then forgets the channel", () => {
    const seen: number[] = [];
    const channel = new Channel<number>((n) => seen.push(n));
    receive({ kind: "channel", id: channel.id, index: 1, message: 1 });
    receive({ kind: "channel-end", id: channel.id, count: 2 });
    receive({ kind: "channel", id: channel.id, index: 0, message: 0 });
    expect(seen).toEqual([0, 1]);
    receive({ kind: "channel", id: channel.id, index: 2, message: 2 });
    expect(seen).toEqual([0, 1]);
  });

  it("sends an error thrown by its handler to the host log and goes on with the next message", async () => {
    const post = vi.fn(async () => "null");
    installPort(post);
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    const seen: number[] = [];
    const channel = new Channel<number>((n) => {
      if (n === 0) throw new Error("fallo del manejador");
      seen.push(n);
    });
    receive({ kind: "channel", id: channel.id, index: 0, message: 0 });
    receive({ kind: "channel", id: channel.id, index: 1, message: 1 });
    quiet.mockRestore();
    expect(seen).toEqual([1]);
    expect(post).toHaveBeenCalledTimes(1);
    const [cmd, args] = post.mock.calls[0] as unknown as [string, { level: string; message: string }];
    expect(cmd).toBe("log_client");
    expect(args.level).toBe("error");
    expect(args.message.startsWith("[canal] fallo del manejador\n")).toBe(true);
  });

  it("cuts a handler's error for the log without splitting a character", () => {
    const post = vi.fn(async () => "null");
    installPort(post);
    const quiet = vi.spyOn(console, "error").mockImplementation(() => {});
    // "[canal] " and 1991 letters leave room for exactly one emoji of the three.
    const channel = new Channel<number>(() => {
      throw "x".repeat(1991) + "🙏".repeat(3);
    });
    receive({ kind: "channel", id: channel.id, index: 0, message: 0 });
    quiet.mockRestore();
    const [, args] = post.mock.calls[0] as unknown as [string, { message: string }];
    expect(args.message).toBe("[canal] " + "x".repeat(1991) + "🙏");
  });

  it("serialises as a channel reference and gives each channel its own id", () => {
    const a = new Channel();
    const b = new Channel();
    expect(JSON.parse(JSON.stringify({ onProgress: a }))).toEqual({ onProgress: { __channel: a.id } });
    expect(a.id).not.toBe(b.id);
    expect(Number.isSafeInteger(a.id)).toBe(true);
  });
});

describe("invoke", () => {
  it("parses the JSON answer and rejects with the plain error text", async () => {
    const post = vi.fn(async (cmd: string) => {
      if (cmd === "get_pref") return '{"a":1}';
      throw new Error("la base de datos aún no está lista");
    });
    installPort(post);
    await expect(invoke("get_pref", { key: "shortcuts" })).resolves.toEqual({ a: 1 });
    expect(post).toHaveBeenCalledWith("get_pref", { key: "shortcuts" });
    await expect(invoke("list_songs")).rejects.toBe("la base de datos aún no está lista");
  });
});

describe("events", () => {
  it("registers with the host once per event and delivers to every handler", async () => {
    const post = vi.fn(async () => "null");
    installPort(post);
    const first: unknown[] = [];
    const second: unknown[] = [];
    const unlistenFirst = await listen("menu://quit", (e) => first.push(e.payload));
    const unlistenSecond = await listen("menu://quit", (e) => second.push(e.payload));
    expect(post).toHaveBeenCalledTimes(1);
    expect(post).toHaveBeenCalledWith("shell:event.listen", { event: "menu://quit" });
    receive({ kind: "event", event: "menu://quit", payload: null });
    unlistenFirst();
    receive({ kind: "event", event: "menu://quit", payload: 2 });
    expect(first).toEqual([null]);
    expect(second).toEqual([null, 2]);
    unlistenSecond();
    expect(post).toHaveBeenLastCalledWith("shell:event.unlisten", { event: "menu://quit" });
  });
});

it("convertFileSrc encodes the whole path", () => {
  expect(convertFileSrc("/home/a/Imágenes/mi foto.png")).toBe(
    "asset://localhost/%2Fhome%2Fa%2FIm%C3%A1genes%2Fmi%20foto.png",
  );
});

it("convertFileSrc gives videos the host's media address, and everything else the asset one", () => {
  window.__orlentaIpc = { label: "main", media: "http://127.0.0.1:4000/t0k/", post: async () => "null" };
  const cases: [string, "image" | "video" | undefined, string][] = [
    ["/m/clip.MP4", "video", "http://127.0.0.1:4000/t0k/%2Fm%2Fclip.MP4"],
    ["/m/a b.webm", "video", "http://127.0.0.1:4000/t0k/%2Fm%2Fa%20b.webm"],
    ["/m/foto.png", "image", "asset://localhost/%2Fm%2Ffoto.png"],
    // The kind decides, never the name: the import takes no mkv, so such a file is no video.
    ["/m/clip.mkv", undefined, "asset://localhost/%2Fm%2Fclip.mkv"],
    ["/m/clip.mp4", undefined, "asset://localhost/%2Fm%2Fclip.mp4"],
  ];
  for (const [path, kind, expected] of cases) expect(convertFileSrc(path, kind)).toBe(expected);
  // A host without the media address: the asset address, as before.
  window.__orlentaIpc = { label: "main", media: "", post: async () => "null" };
  expect(convertFileSrc("/m/clip.mp4", "video")).toBe("asset://localhost/%2Fm%2Fclip.mp4");
});

it("log lines lose the media address's token", () => {
  window.__orlentaIpc = { label: "main", media: "http://127.0.0.1:4000/t0k3n/", post: async () => "null" };
  expect(withoutMediaToken("No se pudo cargar el vídeo: http://127.0.0.1:4000/t0k3n/%2Fm%2Fa.mp4")).toBe(
    "No se pudo cargar el vídeo: http://127.0.0.1:4000/…/%2Fm%2Fa.mp4",
  );
});
