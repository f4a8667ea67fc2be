// A small labelled select of the overlay panels; values keep their own type (numbers, null).
import { useId } from "react";
import { inputClass } from "../../console/styles";

interface Props<T> {
  label: string;
  value: T;
  options: { label: string; value: T }[];
  onChange(value: T): void;
}

export function PanelSelect<T>({ label, value, options, onChange }: Props<T>) {
  const id = useId();
  const index = options.findIndex((option) => option.value === value);
  return (
    <div className="min-w-0 space-y-1">
      <label htmlFor={id} className="block text-[10px] text-zinc-500">
        {label}
      </label>
      <select id={id} className={`${inputClass} px-2 py-1.5 text-[11px]`} value={index} onChange={(event) => onChange(options[Number(event.target.value)].value)}>
        {options.map((option, i) => (
          <option key={option.label} value={i}>
            {option.label}
          </option>
        ))}
      </select>
    </div>
  );
}
