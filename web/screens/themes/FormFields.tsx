// Labelled form rows shared by the theme editor and the church page.
import { useId, type ReactNode } from "react";
import { inputClass } from "../../console/styles";
import { normalizeHexColor } from "../../renderer/frame";

export function FormRow({ label, children, htmlFor }: { label: string; children: ReactNode; htmlFor?: string }) {
  return (
    <div className="grid grid-cols-[7.5rem_1fr] items-center gap-2">
      <label htmlFor={htmlFor} className="text-[11px] text-zinc-400">
        {label}
      </label>
      <div className="flex min-w-0 items-center gap-2">{children}</div>
    </div>
  );
}

interface RangeProps {
  label: string;
  value: number;
  min: number;
  max: number;
  step?: number;
  unit?: string;
  disabled?: boolean;
  onChange(value: number): void;
}

export function RangeField({ label, value, min, max, step = 1, unit = "", disabled, onChange }: RangeProps) {
  const id = useId();
  return (
    <FormRow label={label} htmlFor={id}>
      <input
        id={id}
        type="range"
        className="min-w-0 flex-1 accent-orl-gold"
        min={min}
        max={max}
        step={step}
        value={value}
        disabled={disabled}
        onChange={(event) => onChange(Number(event.target.value))}
      />
      <span className="w-16 shrink-0 text-right font-mono text-[11px] tabular-nums text-zinc-300">
        {value}
        {unit}
      </span>
    </FormRow>
  );
}

export function ColorField({ label, value, disabled, onChange }: { label: string; value: string; disabled?: boolean; onChange(value: string): void }) {
  const id = useId();
  const shown = normalizeHexColor(value);
  return (
    <FormRow label={label} htmlFor={id}>
      <input
        id={id}
        type="color"
        className="h-7 w-10 cursor-pointer rounded border border-white/10 bg-transparent disabled:cursor-default"
        value={shown}
        disabled={disabled}
        onChange={(event) => onChange(event.target.value.toUpperCase())}
      />
      <span className="font-mono text-[11px] text-zinc-400">{shown.toUpperCase()}</span>
    </FormRow>
  );
}

export interface SelectOption<T> {
  value: T;
  label: string;
}

interface SelectProps<T> {
  label: string;
  value: T;
  options: SelectOption<T>[];
  disabled?: boolean;
  onChange(value: T): void;
}

export function SelectField<T extends string | number>({ label, value, options, disabled, onChange }: SelectProps<T>) {
  const id = useId();
  return (
    <FormRow label={label} htmlFor={id}>
      <select
        id={id}
        className={`${inputClass} py-1.5`}
        value={String(value)}
        disabled={disabled}
        onChange={(event) => {
          const option = options.find((candidate) => String(candidate.value) === event.target.value);
          if (option) onChange(option.value);
        }}
      >
        {options.map((option) => (
          <option key={String(option.value)} value={String(option.value)}>
            {option.label}
          </option>
        ))}
      </select>
    </FormRow>
  );
}

export function CheckboxField({ label, checked, disabled, onChange }: { label: string; checked: boolean; disabled?: boolean; onChange(value: boolean): void }) {
  const id = useId();
  return (
    <FormRow label={label} htmlFor={id}>
      <input id={id} type="checkbox" className="h-4 w-4 accent-orl-gold" checked={checked} disabled={disabled} onChange={(event) => onChange(event.target.checked)} />
    </FormRow>
  );
}
