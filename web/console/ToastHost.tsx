import { toastStore, type ToastTone } from "./toastStore";

const toneClass: Record<ToastTone, string> = {
  ok: "text-tally-preview",
  info: "text-orl-gold",
  error: "text-red-400",
};

export function ToastHost() {
  const toasts = toastStore((state) => state.toasts);
  const dismiss = toastStore((state) => state.dismiss);
  return (
    <div
      aria-live="polite"
      className="pointer-events-none fixed bottom-10 left-1/2 z-[60] flex -translate-x-1/2 flex-col items-center gap-2"
    >
      {toasts.map((toast) => (
        <button
          key={toast.id}
          type="button"
          className={`glass pointer-events-auto max-w-md rounded-lg px-4 py-2 text-xs shadow-2xl shadow-black/40 ${toneClass[toast.tone]}`}
          onClick={() => dismiss(toast.id)}
        >
          {toast.text}
        </button>
      ))}
    </div>
  );
}
