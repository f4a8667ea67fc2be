// Alert templates and history, and lower-third presets: the commands behind the overlay panels.
import { invokeCommand } from "../windows/ipc";

export type AlertPosition = "top" | "bottom";
export type AlertMode = "banner" | "ticker";

export interface AlertTemplate {
  id: number;
  text: string;
}

export interface AlertRecord {
  message: string;
  position: AlertPosition;
  mode: AlertMode;
  durationSec: number | null;
}

export interface AlertHistoryEntry extends AlertRecord {
  id: number;
  sentAt: number;
}

export interface LowerThirdInput {
  label: string | null;
  name: string;
  role: string | null;
  messageTitle: string | null;
}

export interface LowerThirdPreset {
  id: number;
  label: string;
  name: string;
  role: string | null;
  messageTitle: string | null;
}

export const alertsApi = {
  alertTemplates: () => invokeCommand<AlertTemplate[]>("list_alert_templates"),
  addAlertTemplate: (text: string) => invokeCommand<AlertTemplate>("add_alert_template", { text }),
  deleteAlertTemplate: (id: number) => invokeCommand<null>("delete_alert_template", { id }),
  recordAlert: (alert: AlertRecord) => invokeCommand<null>("record_alert", { alert }),
  alertHistory: (limit = 20) => invokeCommand<AlertHistoryEntry[]>("list_alert_history", { limit }),
  clearAlertHistory: () => invokeCommand<null>("clear_alert_history"),
  lowerThirds: () => invokeCommand<LowerThirdPreset[]>("list_lower_thirds"),
  addLowerThird: (input: LowerThirdInput) => invokeCommand<LowerThirdPreset>("add_lower_third", { input }),
  deleteLowerThird: (id: number) => invokeCommand<null>("delete_lower_third", { id }),
};

// Every "__" gap takes the quick number, when one is typed.
export function fillAlertNumber(message: string, quickNumber: string): string {
  const number = quickNumber.trim();
  return number === "" ? message : message.replaceAll("__", number);
}

export function alertSummary(entry: Pick<AlertHistoryEntry, "mode" | "position">): string {
  return `${entry.mode === "ticker" ? "corredizo" : "cartel"} · ${entry.position === "top" ? "arriba" : "abajo"}`;
}
