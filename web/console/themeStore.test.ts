import { beforeEach, describe, expect, it, vi } from "vitest";
import { defaultTheme } from "../renderer/frame";
import type { Theme } from "../renderer/theme";
import { answerCommands, invoke, resetShellMock } from "../test/shellMock";
import { liveStore } from "./liveStore";
import { mediaRowsStore } from "./mediaApi";
import type { ThemeList, ThemeRow } from "./themeApi";
import { pickableThemes, themeStore } from "./themeStore";

vi.mock("../shell", () => import("../test/shellMock"));
vi.mock("../renderer/mediaCache", () => ({ preloadBackground: () => {} }));

const theme = defaultTheme as unknown as Theme;
const row = (id: number, uuid: string, name: string, updatedAt = 1): ThemeRow => ({ id, uuid, name, builtin: id < 4, theme, updatedAt });
const builtins = [row(2, "builtin-contrast", "Alto contraste"), row(1, "builtin-classic", "Clásico oscuro"), row(3, "builtin-light", "Luz")];
const calls = (name: string) => invoke.mock.calls.filter(([cmd]) => cmd === name);

describe("themeStore", () => {
  beforeEach(() => {
    resetShellMock();
    themeStore.setState({ rows: [], defaultUuid: "builtin-classic", loaded: false });
    liveStore.setState({ themes: {}, defaultThemeId: "builtin-classic" });
  });

  it("stores a list reply whole and publishes it to the live store", async () => {
    answerCommands({ list_themes: { themes: builtins, defaultUuid: "builtin-light" } satisfies ThemeList, list_media: [] });
    await themeStore.getState().load();
    expect(themeStore.getState()).toMatchObject({ rows: builtins, defaultUuid: "builtin-light", loaded: true });
    expect(liveStore.getState().defaultThemeId).toBe("builtin-light");
    expect(Object.keys(liveStore.getState().themes)).toEqual(["builtin-contrast", "builtin-classic", "builtin-light"]);
  });

  it("saves, then lists again, and resolves with the saved row", async () => {
    const saved = row(7, "u-7", "Domingo");
    answerCommands({ save_theme: saved, list_themes: { themes: [...builtins, saved], defaultUuid: "builtin-classic" }, list_media: [] });
    await expect(themeStore.getState().save(null, " Domingo ", theme)).resolves.toEqual(saved);
    expect(calls("save_theme")[0][1]).toEqual({ id: null, name: " Domingo ", theme });
    expect(themeStore.getState().rows).toHaveLength(4);
    expect(liveStore.getState().themes["u-7"]).toBeDefined();
  });

  it("takes the list of a deletion directly, without listing again", async () => {
    answerCommands({ delete_theme: { themes: builtins, defaultUuid: "builtin-classic" }, list_media: [] });
    themeStore.setState({ rows: [...builtins, row(7, "u-7", "Domingo")], defaultUuid: "u-7", loaded: true });
    await themeStore.getState().remove(7);
    expect(calls("list_themes")).toHaveLength(0);
    expect(themeStore.getState()).toMatchObject({ rows: builtins, defaultUuid: "builtin-classic" });
  });

  it("keeps what it held when a command fails, and rejects with its text", async () => {
    answerCommands({ set_default_theme: () => Promise.reject("El tema no existe") });
    themeStore.setState({ rows: builtins, defaultUuid: "builtin-classic", loaded: true });
    await expect(themeStore.getState().setDefault("nada")).rejects.toBe("El tema no existe");
    expect(themeStore.getState()).toMatchObject({ rows: builtins, defaultUuid: "builtin-classic" });
  });

  it("publishes again on every refresh of the media rows once loaded", async () => {
    answerCommands({ list_media: [] });
    await mediaRowsStore.getState().refresh();
    expect(liveStore.getState().themes).toEqual({});
    themeStore.setState({ rows: builtins, defaultUuid: "builtin-light", loaded: true });
    await mediaRowsStore.getState().refresh();
    await vi.waitFor(() => expect(liveStore.getState().defaultThemeId).toBe("builtin-light"));
    expect(calls("list_themes")).toHaveLength(0);
  });
});

describe("pickableThemes", () => {
  it("offers a damaged theme only while it is the current choice", () => {
    const damaged: ThemeRow = { ...row(7, "u-7", "Roto"), theme: null, unreadable: "tema ilegible: x" };
    const rows = [...builtins, damaged];
    expect(pickableThemes(rows, null).map((r) => r.uuid)).toEqual(["builtin-contrast", "builtin-classic", "builtin-light"]);
    expect(pickableThemes(rows, "u-7").map((r) => r.uuid)).toEqual(["builtin-contrast", "builtin-classic", "builtin-light", "u-7"]);
  });
});
