import { useState, type ComponentType } from "react";
import { canLeave } from "../../console/navStore";
import { ChurchPage } from "./ChurchPage";
import { AppearancePage } from "./AppearancePage";
import { BackupsPage } from "./BackupsPage";
import { DisplaysPage } from "./DisplaysPage";
import { ShortcutsPage } from "./ShortcutsPage";

type SectionId = "church" | "appearance" | "displays" | "shortcuts" | "backups";

const sections: { id: SectionId; label: string; page: ComponentType | undefined }[] = [
  { id: "church", label: "Mi iglesia", page: ChurchPage },
  { id: "appearance", label: "Personalización", page: AppearancePage },
  { id: "displays", label: "Pantallas", page: DisplaysPage },
  { id: "shortcuts", label: "Atajos", page: ShortcutsPage },
  { id: "backups", label: "Respaldos", page: BackupsPage },
];

export function SettingsScreen() {
  const [current, setCurrent] = useState<SectionId>("church");
  const Page = sections.find((section) => section.id === current)?.page;
  return (
    <div className="flex h-full min-h-0">
      <nav aria-label="Secciones de ajustes" className="flex w-[200px] shrink-0 flex-col gap-0.5 border-r border-white/10 bg-orl-bg p-2">
        {sections.map((section) => (
          <button
            key={section.id}
            type="button"
            aria-current={section.id === current ? "page" : undefined}
            className={`rounded-lg px-3 py-2 text-left text-xs transition ${
              section.id === current ? "bg-orl-gold/10 font-semibold text-orl-gold" : "text-zinc-400 hover:bg-white/[0.04]"
            }`}
            onClick={() => void canLeave().then((leave) => leave && setCurrent(section.id))}
          >
            {section.label}
          </button>
        ))}
      </nav>
      <div className="grid-pattern min-h-0 min-w-0 flex-1 overflow-y-auto">{Page ? <Page /> : null}</div>
    </div>
  );
}
