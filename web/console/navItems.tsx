import type { ReactNode } from "react";
import type { ViewId } from "./navStore";

export interface NavItem {
  id: ViewId;
  label: string;
  icon: ReactNode;
}

// Line figures on a 20 × 20 grid.
export const navItems: NavItem[] = [
  {
    id: "live",
    label: "En vivo",
    icon: (
      <>
        <circle cx="10" cy="10" r="2" />
        <path d="M5.5 5.5a6.4 6.4 0 0 0 0 9M14.5 5.5a6.4 6.4 0 0 1 0 9" />
      </>
    ),
  },
  {
    id: "services",
    label: "Servicios",
    icon: (
      <>
        <rect x="4" y="3" width="12" height="14" rx="1.5" />
        <path d="M7 7.5h6M7 10.5h6M7 13.5h4" />
      </>
    ),
  },
  {
    id: "songs",
    label: "Canciones",
    icon: (
      <>
        <path d="M7.5 14.5V5l8-1.5v9.5M7.5 7.5l8-1.5" />
        <circle cx="5.5" cy="14.5" r="2" />
        <circle cx="13.5" cy="13" r="2" />
      </>
    ),
  },
  {
    id: "bibles",
    label: "Biblias",
    icon: (
      <>
        <path d="M5 3.5h9.5a1 1 0 0 1 1 1v12h-10.5a1.5 1.5 0 0 1 0-3h10.5M5 3.5a1.5 1.5 0 0 0-1.5 1.5v10" />
        <path d="M10 6v5M8 8h4" />
      </>
    ),
  },
  {
    id: "media",
    label: "Medios",
    icon: (
      <>
        <rect x="3" y="4" width="14" height="12" rx="1.5" />
        <circle cx="13" cy="8" r="1.5" />
        <path d="M3 14l4-4.5 3.5 3.5 2-2 4.5 4" />
      </>
    ),
  },
  {
    id: "themes",
    label: "Temas",
    icon: (
      <>
        <path d="M10 3a7 7 0 1 0 0 14c1.2 0 1.6-1 1-2-.7-1.1 0-2.5 1.3-2.5H14a3 3 0 0 0 3-3C17 5.8 13.9 3 10 3Z" />
        <circle cx="6.5" cy="9.5" r=".8" />
        <circle cx="9" cy="6.5" r=".8" />
        <circle cx="12.5" cy="7" r=".8" />
      </>
    ),
  },
  {
    id: "settings",
    label: "Ajustes",
    icon: (
      <>
        <circle cx="10" cy="10" r="2.5" />
        <path d="M10 2.5v2.2M10 15.3v2.2M2.5 10h2.2M15.3 10h2.2M4.7 4.7l1.6 1.6M13.7 13.7l1.6 1.6M4.7 15.3l1.6-1.6M13.7 6.3l1.6-1.6" />
      </>
    ),
  },
];
