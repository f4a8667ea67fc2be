// The name and date of a new service, or of a copy made from a template. Until the name is typed,
// each date chosen renames the service after that date.
import { useRef, useState, type FormEvent } from "react";
import { ModalFrame } from "../../console/ModalFrame";
import { defaultServiceName, todayIso } from "../../console/serviceStore";
import { inputClass, primaryButtonClass, secondaryButtonClass } from "../../console/styles";

interface Props {
  title: string;
  confirmLabel: string;
  initialName?: string;
  initialDate?: string | null;
  onSubmit(fields: { name: string; date: string | null }): void | Promise<unknown>;
  onClose(): void;
}

export function NewServiceForm({ title, confirmLabel, initialName, initialDate, onSubmit, onClose }: Props) {
  const [date, setDate] = useState(() => (initialDate === undefined ? todayIso() : (initialDate ?? "")));
  const [name, setName] = useState(() => initialName ?? defaultServiceName(date || null));
  const [typed, setTyped] = useState(initialName !== undefined);
  // A second press while the first submission runs would create a second service.
  const [busy, setBusy] = useState(false);
  const running = useRef(false);
  const changeDate = (value: string) => {
    setDate(value);
    if (!typed && value !== "") setName(defaultServiceName(value));
  };
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (name.trim() === "" || running.current) return;
    const submitting = onSubmit({ name: name.trim(), date: date === "" ? null : date });
    if (!(submitting instanceof Promise)) return;
    running.current = true;
    setBusy(true);
    void submitting.finally(() => {
      running.current = false;
      setBusy(false);
    });
  };
  return (
    <ModalFrame title={title} onClose={onClose}>
      <form className="space-y-3" onSubmit={submit}>
        <label className="block space-y-1">
          <span className="text-[11px] font-semibold text-zinc-400">Nombre</span>
          <input
            className={inputClass}
            value={name}
            onChange={(event) => {
              setTyped(true);
              setName(event.target.value);
            }}
            autoFocus
          />
        </label>
        <label className="block space-y-1">
          <span className="text-[11px] font-semibold text-zinc-400">Fecha</span>
          <input type="date" className={inputClass} value={date} onChange={(event) => changeDate(event.target.value)} />
        </label>
        <div className="flex justify-end gap-2 pt-2">
          <button type="button" className={secondaryButtonClass} onClick={onClose}>
            Cancelar
          </button>
          <button type="submit" className={primaryButtonClass} disabled={name.trim() === "" || busy}>
            {confirmLabel}
          </button>
        </div>
      </form>
    </ModalFrame>
  );
}
