import { act, cleanup, fireEvent, render, screen, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { mediaRowsStore } from "../../console/mediaApi";
import { navStore } from "../../console/navStore";
import type { ThemeRow } from "../../console/themeApi";
import { themeStore } from "../../console/themeStore";
import { defaultTheme } from "../../renderer/frame";
import type { Theme } from "../../renderer/theme";
import { answerCommands, ask, invoke, resetShellMock } from "../../test/shellMock";
import { ThemesScreen, UNSAVED_THEME_MESSAGE } from "./ThemesScreen";

vi.mock("../../shell", () => import("../../test/shellMock"));

const classic = defaultTheme as unknown as Theme;
const light: Theme = { ...classic, background: { kind: "color", color: "#F5F2EB" } };
const builtin = (id: number, uuid: string, name: string, theme = classic): ThemeRow => ({ id, uuid, name, builtin: true, theme, updatedAt: 1 });

type Args = Record<string, unknown>;

// A small back end: the theme table, its default and the calls it received.
function backend(user: ThemeRow[] = [], defaultUuid = "builtin-classic") {
  const state = {
    rows: [builtin(2, "builtin-contrast", "Alto contraste"), builtin(1, "builtin-classic", "Clásico oscuro"), builtin(3, "builtin-light", "Luz", light), ...user],
    defaultUuid,
    nextId: 10,
  };
  const list = () => ({ themes: state.rows.map((row) => ({ ...row })), defaultUuid: state.defaultUuid });
  answerCommands({
    list_themes: list,
    list_media: [],
    save_theme: ({ id, name, theme }: Args) => {
      const found = state.rows.find((row) => row.id === id);
      if (found) Object.assign(found, { name: String(name).trim(), theme, updatedAt: found.updatedAt + 1 });
      const row = found ?? { id: state.nextId++, uuid: `u-${state.nextId}`, name: String(name).trim(), builtin: false, theme: theme as Theme, updatedAt: 1 };
      if (!found) state.rows.push(row);
      return { ...row };
    },
    duplicate_theme: ({ id, name }: Args) => {
      const source = state.rows.find((row) => row.id === id)!;
      const row = { id: state.nextId++, uuid: `u-${state.nextId}`, name: String(name), builtin: false, theme: source.theme, updatedAt: 1 };
      state.rows.push(row);
      return { ...row };
    },
    delete_theme: ({ id }: Args) => {
      const gone = state.rows.find((row) => row.id === id)!;
      state.rows = state.rows.filter((row) => row.id !== id);
      if (state.defaultUuid === gone.uuid) state.defaultUuid = "builtin-classic";
      return list();
    },
    set_default_theme: ({ uuid }: Args) => {
      state.defaultUuid = String(uuid);
      return null;
    },
  });
  return state;
}

const backgroundKind = () => screen.getAllByRole("combobox", { name: "Tipo" })[0];
const nameField = () => screen.getByRole("textbox", { name: "Nombre del tema" });
const entry = (name: string) => within(screen.getByRole("complementary", { name: "Temas" })).getByRole("button", { name: new RegExp(`^${name}`) });

async function openScreen() {
  render(<ThemesScreen />);
  await screen.findByRole("textbox", { name: "Nombre del tema" });
}

describe("ThemesScreen", () => {
  beforeEach(() => {
    resetShellMock();
    themeStore.setState({ rows: [], defaultUuid: "builtin-classic", loaded: false });
    mediaRowsStore.setState({ rows: [], version: 0 });
    navStore.setState({ view: "themes" });
  });
  afterEach(cleanup);

  it("selects the default theme first; a built-in is read-only but can be duplicated and made the default", async () => {
    backend();
    await openScreen();
    expect(nameField()).toHaveValue("Clásico oscuro");
    expect(nameField()).toBeDisabled();
    expect(entry("Clásico oscuro")).toHaveTextContent("De fábrica · ★ Predeterminado");
    expect(screen.getByText(/Los temas de fábrica no se modifican/)).toBeInTheDocument();
    expect(screen.getByRole("combobox", { name: "Fuente" })).toBeDisabled();
    expect(screen.queryByRole("button", { name: "Eliminar" })).toBeNull();
    expect(screen.queryByRole("button", { name: "Guardar" })).toBeNull();
    expect(screen.getByRole("button", { name: "★ Predeterminado" })).toBeDisabled();
    expect(screen.getByRole("button", { name: "Duplicar" })).toBeEnabled();
  });

  it("starts on a user theme that is the default", async () => {
    backend([{ id: 7, uuid: "u-7", name: "Domingo", builtin: false, theme: classic, updatedAt: 1 }], "u-7");
    await openScreen();
    expect(nameField()).toHaveValue("Domingo");
  });

  it("duplicates Luz as a user theme and selects it", async () => {
    const state = backend();
    const user = userEvent.setup();
    await openScreen();
    await user.click(entry("Luz"));
    await user.click(screen.getByRole("button", { name: "Duplicar" }));
    await vi.waitFor(() => expect(nameField()).toHaveValue("Luz (copia)"));
    expect(state.rows.at(-1)).toMatchObject({ name: "Luz (copia)", builtin: false, theme: light });
    expect(nameField()).toBeEnabled();
  });

  it("saves only real changes under a name that is more than blanks", async () => {
    const state = backend([{ id: 7, uuid: "u-7", name: "Domingo", builtin: false, theme: classic, updatedAt: 1 }]);
    const user = userEvent.setup();
    await openScreen();
    await user.click(entry("Domingo"));
    const save = screen.getByRole("button", { name: "Guardar" });
    expect(save).toBeDisabled();
    fireEvent.change(screen.getByLabelText("Oscurecer fondo"), { target: { value: "40" } });
    expect(screen.getByText("• sin guardar")).toBeInTheDocument();
    await user.clear(nameField());
    await user.type(nameField(), "   ");
    expect(save).toBeDisabled();
    await user.clear(nameField());
    await user.type(nameField(), "Domingo noche");
    await user.click(save);
    expect(await screen.findByRole("status")).toHaveTextContent("Tema guardado");
    expect(state.rows.at(-1)).toMatchObject({ name: "Domingo noche", theme: { dim: 40 } });
    expect(screen.queryByText("• sin guardar")).toBeNull();
  });

  it("asks before a new theme replaces unsaved edits, and copies the stored theme without them", async () => {
    const state = backend([{ id: 7, uuid: "u-7", name: "Domingo", builtin: false, theme: light, updatedAt: 1 }]);
    const user = userEvent.setup();
    await openScreen();
    await user.click(entry("Domingo"));
    fireEvent.change(screen.getByLabelText("Oscurecer fondo"), { target: { value: "55" } });

    await user.click(screen.getByRole("button", { name: "+ Nuevo tema" }));
    expect(ask).toHaveBeenCalledWith(UNSAVED_THEME_MESSAGE, expect.objectContaining({ okLabel: "Descartar", cancelLabel: "Seguir editando" }));
    expect(invoke.mock.calls.some(([cmd]) => cmd === "save_theme")).toBe(false);

    ask.mockResolvedValueOnce(true);
    await user.click(screen.getByRole("button", { name: "+ Nuevo tema" }));
    await vi.waitFor(() => expect(nameField()).toHaveValue("Tema nuevo"));
    expect(state.rows.at(-1)!.theme).toEqual(light);
  });

  it("asks before leaving the view with unsaved edits", async () => {
    backend([{ id: 7, uuid: "u-7", name: "Domingo", builtin: false, theme: classic, updatedAt: 1 }]);
    const user = userEvent.setup();
    await openScreen();
    await user.click(entry("Domingo"));
    await act(() => navStore.getState().goTo("live"));
    expect(ask).not.toHaveBeenCalled();
    expect(navStore.getState().view).toBe("live");

    navStore.setState({ view: "themes" });
    fireEvent.change(screen.getByLabelText("Margen lateral"), { target: { value: "12" } });
    await act(() => navStore.getState().goTo("live"));
    expect(ask).toHaveBeenCalledWith(UNSAVED_THEME_MESSAGE, expect.anything());
    expect(navStore.getState().view).toBe("themes");
  });

  it("deleting the default theme falls back to Clásico oscuro, marked as the default", async () => {
    backend([{ id: 7, uuid: "u-7", name: "Domingo", builtin: false, theme: classic, updatedAt: 1 }], "u-7");
    const user = userEvent.setup();
    await openScreen();
    ask.mockResolvedValueOnce(true);
    await user.click(screen.getByRole("button", { name: "Eliminar" }));
    expect(ask).toHaveBeenCalledWith(
      "¿Eliminar el tema «Domingo»? Los servicios y elementos que lo usaban pasarán al tema predeterminado.",
      expect.objectContaining({ okLabel: "Eliminar", cancelLabel: "Cancelar" }),
    );
    await vi.waitFor(() => expect(nameField()).toHaveValue("Clásico oscuro"));
    expect(entry("Clásico oscuro")).toHaveTextContent("★ Predeterminado");
  });

  it("makes a theme the default and says so; a failure shows the back end's words", async () => {
    backend();
    const user = userEvent.setup();
    await openScreen();
    await user.click(entry("Luz"));
    await user.click(screen.getByRole("button", { name: "Usar como predeterminado" }));
    expect(await screen.findByRole("status")).toHaveTextContent("«Luz» es ahora el tema predeterminado");
    expect(themeStore.getState().defaultUuid).toBe("builtin-light");

    invoke.mockImplementationOnce(async () => Promise.reject("El tema no existe"));
    await user.click(screen.getByRole("button", { name: "Duplicar" }));
    await vi.waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("El tema no existe"));
  });

  it("shows a damaged theme with a clear message and a way to delete it", async () => {
    const state = backend([{ id: 7, uuid: "u-7", name: "Roto", builtin: false, theme: { background: null } as unknown as Theme, updatedAt: 1 }]);
    const user = userEvent.setup();
    await openScreen();
    await user.click(entry("Roto"));
    expect(screen.getByRole("alert")).toHaveTextContent("El tema «Roto» está dañado y no se puede leer.");
    ask.mockResolvedValueOnce(true);
    await user.click(within(screen.getByRole("alert")).getByRole("button", { name: "Eliminar" }));
    await vi.waitFor(() => expect(state.rows.some((row) => row.id === 7)).toBe(false));
    await user.click(entry("Luz"));
    expect(nameField()).toHaveValue("Luz");
  });

  it("marks a damaged default theme as the default and says what the slides use meanwhile", async () => {
    const damaged: ThemeRow = { id: 7, uuid: "u-7", name: "Roto", builtin: false, theme: null, updatedAt: 1, unreadable: "tema ilegible: missing field `background`" };
    backend([damaged], "u-7");
    render(<ThemesScreen />);
    const alert = await screen.findByRole("alert");
    expect(entry("Roto")).toHaveTextContent("Personalizado · ★ Predeterminado");
    expect(alert).toHaveTextContent("Es el tema predeterminado: mientras tanto las diapositivas se muestran con el tema de fábrica «Clásico oscuro».");
    expect(alert).toHaveTextContent("tema ilegible: missing field `background`");
    expect(within(alert).getByRole("button", { name: "Eliminar" })).toBeEnabled();
  });
});

describe("ThemeEditor controls", () => {
  beforeEach(() => {
    resetShellMock();
    themeStore.setState({ rows: [], defaultUuid: "builtin-classic", loaded: false });
    mediaRowsStore.setState({ rows: [], version: 0 });
  });
  afterEach(cleanup);

  async function editUserTheme(theme: Theme) {
    backend([{ id: 7, uuid: "u-7", name: "Domingo", builtin: false, theme, updatedAt: 1 }], "u-7");
    await openScreen();
  }

  it("offers a font that is not in the list as Personalizada", async () => {
    await editUserTheme({ ...classic, text: { ...classic.text, fontFamily: "Courier" } });
    const select = screen.getByRole("combobox", { name: "Fuente" });
    expect(within(select).getAllByRole("option").at(-1)).toHaveTextContent("Personalizada");
    expect(select).toHaveValue("Courier");
  });

  it("shows the outline colour only while the outline is wider than 0", async () => {
    await editUserTheme(classic);
    expect(screen.queryByLabelText("Color contorno")).toBeNull();
    fireEvent.change(screen.getByLabelText("Contorno"), { target: { value: "3" } });
    expect(screen.getByLabelText("Color contorno")).toBeInTheDocument();
  });

  it("leaves the gradient when the image picker closes without a choice; picking a video sets fit cover", async () => {
    mediaRowsStore.setState({ rows: [] });
    answerCommands({
      list_themes: { themes: [{ id: 7, uuid: "u-7", name: "Domingo", builtin: false, theme: { ...classic, background: { kind: "image", mediaId: 4, fit: "contain" } }, updatedAt: 1 }], defaultUuid: "u-7" },
      list_media: [{ id: 9, kind: "video", name: "olas.mp4", path: "/m/olas.mp4", thumbPath: null, width: null, height: null, sizeBytes: 1, folderId: null, tags: [], createdAt: 1 }],
    });
    const user = userEvent.setup();
    await openScreen();
    expect(await screen.findByText("(medio no disponible)")).toBeInTheDocument();

    await user.selectOptions(backgroundKind(), "gradient");
    expect(screen.getByLabelText("Ángulo")).toHaveValue("120");
    await user.selectOptions(backgroundKind(), "image");
    await user.click(await screen.findByRole("button", { name: "Cerrar" }));
    expect(screen.getByLabelText("Ángulo")).toBeInTheDocument();

    await user.selectOptions(backgroundKind(), "video");
    await user.click(await screen.findByRole("button", { name: /olas\.mp4/ }));
    expect(screen.getByText("olas.mp4")).toBeInTheDocument();
    expect(screen.getByRole("combobox", { name: "Ajuste" })).toHaveValue("cover");
  });
});
