// The sample texts of the theme preview and the fonts offered by the editor.
export type SampleKey = "song" | "scripture" | "long";

export const themeSampleTexts: Record<SampleKey, { label: string; lines: string[]; reference?: string }> = {
  song: { label: "Canción", lines: ["Sublime gracia del Señor", "que a un infeliz salvó"] },
  scripture: {
    label: "Escritura",
    lines: [
      "Porque de tal manera amó Dios al mundo, que ha dado a su Hijo unigénito, para que todo aquel que en él cree, no se pierda, mas tenga vida eterna.",
    ],
    reference: "Juan 3:16 · RVR1960",
  },
  long: {
    label: "Texto largo",
    lines: [
      "Bienvenidos a la casa del Señor",
      "Hoy celebramos con gozo su fidelidad",
      "Que Su paz llene cada hogar y cada corazón",
      "Gracias por acompañarnos esta mañana",
      "Les invitamos a ponerse de pie",
    ],
  },
};

export const sampleKeys: SampleKey[] = ["song", "scripture", "long"];

export const themeFontOptions: { value: string; label: string }[] = [
  { value: 'Inter, "Segoe UI", system-ui, sans-serif', label: "Inter (predeterminada)" },
  { value: "Arial, Helvetica, sans-serif", label: "Arial" },
  { value: "Verdana, Geneva, sans-serif", label: "Verdana" },
  { value: '"Trebuchet MS", Helvetica, sans-serif', label: "Trebuchet MS" },
  { value: "Georgia, serif", label: "Georgia" },
  { value: '"Times New Roman", Times, serif', label: "Times New Roman" },
  { value: '"Palatino Linotype", Palatino, serif', label: "Palatino" },
  { value: "Impact, Haettenschweiler, sans-serif", label: "Impact" },
];
