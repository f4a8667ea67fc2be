import { navItems } from "./navItems";
import { navStore } from "./navStore";

export function NavRail() {
  const view = navStore((state) => state.view);
  const goTo = navStore((state) => state.goTo);
  return (
    <nav
      aria-label="Navegación principal"
      className="flex w-[68px] shrink-0 flex-col items-center gap-1 border-r border-white/10 bg-orl-bg py-3"
    >
      {navItems.map((item) => {
        const current = item.id === view;
        return (
          <button
            key={item.id}
            type="button"
            aria-current={current ? "page" : undefined}
            className={`group flex w-14 flex-col items-center gap-1 rounded-lg px-1 py-2 transition ${
              current ? "bg-orl-gold/10 text-orl-gold" : "text-zinc-500 hover:bg-white/[0.04] hover:text-zinc-200"
            }`}
            onClick={() => void goTo(item.id)}
          >
            <svg
              viewBox="0 0 20 20"
              width={20}
              height={20}
              fill="none"
              stroke="currentColor"
              strokeWidth={1.4}
              strokeLinecap="round"
              strokeLinejoin="round"
              aria-hidden="true"
            >
              {item.icon}
            </svg>
            <span className="text-[10px] font-medium leading-none">{item.label}</span>
          </button>
        );
      })}
    </nav>
  );
}
