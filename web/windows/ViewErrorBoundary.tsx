import { Component, type ErrorInfo, type ReactNode } from "react";

interface Props {
  resetKey?: unknown;
  children?: ReactNode;
}

interface State {
  error: { value: unknown } | null;
}

export class ViewErrorBoundary extends Component<Props, State> {
  state: State = { error: null };

  static getDerivedStateFromError(error: unknown): State {
    return { error: { value: error } };
  }

  componentDidCatch(error: unknown, info: ErrorInfo): void {
    console.error("Error de interfaz:", error, info.componentStack);
  }

  componentDidUpdate(previous: Props): void {
    if (this.state.error && "resetKey" in this.props && previous.resetKey !== this.props.resetKey) {
      this.setState({ error: null });
    }
  }

  render(): ReactNode {
    if (!this.state.error) return this.props.children;
    const value = this.state.error.value as { message?: unknown } | null | undefined;
    const message = value != null && typeof value.message === "string" ? value.message : "";
    return (
      <div role="alert" className="grid h-full place-items-center p-8 text-center">
        <div className="max-w-md space-y-3">
          <h2 className="text-base font-bold text-red-400">Algo salió mal en esta vista</h2>
          <p className="break-words font-mono text-[11px] text-zinc-400">{message}</p>
          <button
            type="button"
            className="rounded-lg border border-white/10 px-3 py-1.5 text-xs text-zinc-300 hover:border-orl-gold/40 hover:text-orl-gold"
            onClick={() => this.setState({ error: null })}
          >
            Reintentar
          </button>
        </div>
      </div>
    );
  }
}
