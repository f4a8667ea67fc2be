import { act, cleanup, fireEvent, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";
import { afterEach, beforeEach, describe, expect, it, vi } from "vitest";
import { churchStore } from "../../console/churchStore";
import { liveStore } from "../../console/liveStore";
import { navStore } from "../../console/navStore";
import { defaultChurchProfile, type ChurchPayload } from "../../renderer/church";
import { defaultBranding } from "../../renderer/frame";
import { answerCommands, ask, invoke, open, resetShellMock } from "../../test/shellMock";
import { ChurchPage, UNSAVED_CHURCH_MESSAGE } from "./ChurchPage";
import { churchPreviewFrame } from "./churchPreview";

vi.mock("../../shell", () => import("../../test/shellMock"));

const logo = { file: "logo-1.png", width: 512, height: 256, format: "png" as const };
const stored = (patch = {}, logoPath: string | null = null): ChurchPayload => ({ profile: { ...defaultChurchProfile, ...patch }, logoPath });

async function openPage(payload: ChurchPayload) {
  answerCommands({ get_church: payload, save_church: ({ profile }: Record<string, unknown>) => ({ profile, logoPath: payload.logoPath }) });
  render(<ChurchPage />);
  await screen.findByText("Mi iglesia");
}

const button = (name: string) => screen.getByRole("button", { name });

describe("ChurchPage", () => {
  beforeEach(() => {
    resetShellMock();
    churchStore.setState({ profile: null, logoPath: null });
    liveStore.setState({ branding: defaultBranding, themes: {} });
    navStore.setState({ view: "settings" });
  });
  afterEach(cleanup);

  it("enables Descartar and Guardar only while something differs from the stored profile", async () => {
    await openPage(stored({ name: "Vida Nueva" }));
    expect(button("Descartar")).toBeDisabled();
    expect(button("Guardar")).toBeDisabled();
    const size = screen.getByLabelText("Tamaño");
    fireEvent.change(size, { target: { value: "20" } });
    expect(screen.getByText("• sin guardar")).toBeInTheDocument();
    expect(button("Guardar")).toBeEnabled();
    fireEvent.change(size, { target: { value: "14" } });
    expect(button("Guardar")).toBeDisabled();

    const user = userEvent.setup();
    await user.type(screen.getByPlaceholderText("Iglesia Vida Nueva"), " Centro");
    await user.click(button("Descartar"));
    expect(screen.getByPlaceholderText("Iglesia Vida Nueva")).toHaveValue("Vida Nueva");
    expect(invoke.mock.calls.some(([cmd]) => cmd === "save_church")).toBe(false);
  });

  it("saves the edits with the stored logo, and the live branding follows at once", async () => {
    await openPage(stored({ logo }, "/d/church/logo-1.png"));
    const user = userEvent.setup();
    await user.type(screen.getByPlaceholderText("Iglesia Vida Nueva"), "Vida Nueva");
    fireEvent.input(screen.getByLabelText("Principal"), { target: { value: "#112233" } });
    await user.click(button("Guardar"));
    expect(await screen.findByRole("status")).toHaveTextContent("Guardado");
    const sent = invoke.mock.calls.find(([cmd]) => cmd === "save_church")![1] as { profile: typeof defaultChurchProfile };
    expect(sent.profile).toMatchObject({ name: "Vida Nueva", logo, colors: { primary: "#112233" } });
    expect(liveStore.getState().branding).toMatchObject({ name: "Vida Nueva", colors: { primary: "#112233" }, logo: { aspect: 2 } });
    expect(button("Guardar")).toBeDisabled();
  });

  it("imports a picked logo; a cancelled dialog does nothing and a refusal keeps the old logo", async () => {
    await openPage(stored());
    expect(screen.getByText("Sin logo")).toBeInTheDocument();
    const user = userEvent.setup();
    await user.click(button("Elegir logo…"));
    expect(open).toHaveBeenCalledWith({ title: "Logo de la iglesia", multiple: false, filters: [{ name: "Logo (PNG o SVG)", extensions: ["png", "svg"] }] });
    expect(screen.queryByRole("status")).toBeNull();

    answerCommands({ import_church_logo: () => Promise.reject("El SVG contiene scripts y no se admite") });
    open.mockResolvedValueOnce("/home/ana/malo.svg");
    await user.click(button("Elegir logo…"));
    expect(await screen.findByRole("status")).toHaveTextContent("El SVG contiene scripts y no se admite");
    expect(screen.getByText("Sin logo")).toBeInTheDocument();

    answerCommands({ import_church_logo: stored({ logo }, "/d/church/logo-1.png") });
    open.mockResolvedValueOnce("/home/ana/escudo.png");
    await user.click(button("Elegir logo…"));
    await vi.waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("Logo actualizado"));
    expect(screen.getByRole("img", { name: "Logo de la iglesia" })).toHaveAttribute("src", "asset://localhost/%2Fd%2Fchurch%2Flogo-1.png");
    expect(screen.getByText("PNG · 512 × 256")).toBeInTheDocument();
    expect(liveStore.getState().branding.logo?.src).toBe("asset://localhost/%2Fd%2Fchurch%2Flogo-1.png");
  });

  it("drops unsaved edits when an import or removal replaces the stored profile", async () => {
    await openPage(stored({ name: "Vida Nueva", logo }, "/d/logo-1.png"));
    fireEvent.change(screen.getByLabelText("Opacidad"), { target: { value: "40" } });
    answerCommands({ remove_church_logo: stored({ name: "Vida Nueva" }) });
    await userEvent.setup().click(button("Quitar"));
    await vi.waitFor(() => expect(screen.getByRole("status")).toHaveTextContent("Logo quitado"));
    expect(screen.getByLabelText("Opacidad")).toHaveValue("90");
    expect(button("Guardar")).toBeDisabled();
  });

  it("asks before leaving with unsaved edits", async () => {
    await openPage(stored());
    fireEvent.change(screen.getByLabelText("Margen"), { target: { value: "5" } });
    await act(() => navStore.getState().goTo("live"));
    expect(ask).toHaveBeenCalledWith(UNSAVED_CHURCH_MESSAGE, expect.objectContaining({ okLabel: "Descartar" }));
    expect(navStore.getState().view).toBe("settings");
  });

  it("shows a failed load with the back end's words and a retry", async () => {
    answerCommands({ get_church: () => Promise.reject("la base de datos aún no está lista") });
    render(<ChurchPage />);
    expect(await screen.findByRole("alert")).toHaveTextContent("la base de datos aún no está lista");
    answerCommands({ get_church: stored({ name: "Vida Nueva" }) });
    await userEvent.setup().click(button("Reintentar"));
    expect(await screen.findByText("Mi iglesia")).toBeInTheDocument();
  });
});

describe("ChurchPage with damaged data", () => {
  beforeEach(() => {
    resetShellMock();
    churchStore.setState({ profile: null, logoPath: null });
    liveStore.setState({ branding: defaultBranding, themes: {} });
  });
  afterEach(cleanup);

  it("says when the stored profile cannot be read and offers to store the default over it", async () => {
    answerCommands({ get_church: { profile: { name: "Vida" }, logoPath: null }, save_church: stored() });
    render(<ChurchPage />);
    expect(await screen.findByRole("alert")).toHaveTextContent("El perfil de la iglesia guardado no se puede leer.");
    expect(liveStore.getState().branding).toBe(defaultBranding);
    await userEvent.setup().click(button("Restablecer el perfil"));
    expect(await screen.findByText("Mi iglesia")).toBeInTheDocument();
    expect(invoke.mock.calls.find(([cmd]) => cmd === "save_church")![1]).toEqual({ profile: defaultChurchProfile });
  });

  it("says when the logo file is gone and keeps Quitar at hand", async () => {
    await openPage(stored({ logo }, "/d/church/borrado.png"));
    fireEvent.error(screen.getByRole("img", { name: "Logo de la iglesia" }));
    expect(screen.getByText("No se encuentra el archivo del logo")).toBeInTheDocument();
    expect(button("Quitar")).toBeEnabled();
  });
});

describe("churchPreviewFrame", () => {
  const edits = { name: "Vida Nueva", colors: { primary: "#abc", secondary: "#C8C8C8", panel: "#0B0B0B" }, display: { ...defaultChurchProfile.logoDisplay, position: "top_left" as const } };
  it.each([
    ["watermark", { props: { kind: "watermark" }, alerts: null, lowerThird: null }],
    ["logo", { props: { kind: "logo" }, text: null }],
    ["alert", { alerts: { message: "Padres del niño #12 favor de pasar a Cuna", position: "bottom", mode: "banner", startedAt: 8000, expiresAt: null } }],
    ["title", { lowerThird: { name: "Pastor Juan Pérez", role: "Pastor principal", title: "La fe que mueve montañas", style: "bar", startedAt: 8000, expiresAt: null } }],
  ] as const)("the %s sample shows the edited branding", (mode, expected) => {
    const frame = churchPreviewFrame({ ...defaultChurchProfile, logo }, edits, "/d/logo.png", undefined, mode, 10000);
    expect(frame).toMatchObject(expected);
    expect(frame.branding).toMatchObject({ name: "Vida Nueva", colors: { primary: "#aabbcc" }, logo: { display: { position: "top_left" } } });
  });
});
