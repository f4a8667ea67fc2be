import { create } from "zustand";

export type ToastTone = "ok" | "info" | "error";

export interface Toast {
  id: number;
  tone: ToastTone;
  text: string;
}

interface ToastState {
  toasts: Toast[];
  push(tone: ToastTone, text: string, ms?: number): void;
  dismiss(id: number): void;
}

let nextId = 1;

export const toastStore = create<ToastState>()((set, get) => ({
  toasts: [],
  push(tone, text, ms = 5000) {
    const id = nextId++;
    set((state) => ({ toasts: [...state.toasts, { id, tone, text }] }));
    setTimeout(() => get().dismiss(id), ms);
  },
  dismiss(id) {
    if (!get().toasts.some((toast) => toast.id === id)) return;
    set((state) => ({ toasts: state.toasts.filter((toast) => toast.id !== id) }));
  },
}));
