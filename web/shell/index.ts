// The page side of the desktop shell: commands, channels, events and window operations.
// Implemented over the host's "ipc" script message handler; see host.ts.
export { invoke, Channel, listen, emit, currentWindow, appVersion, restart, convertFileSrc } from "./host";
export type { UnlistenFn, ShellEvent } from "./host";
