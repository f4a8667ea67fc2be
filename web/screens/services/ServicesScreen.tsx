// The "Servicios" view: the list of services beside the open service's editor.
import { useState } from "react";
import type { ServiceSummary } from "../../console/serviceApi";
import { serviceStore } from "../../console/serviceStore";
import { errorMessage } from "../../windows/ipc";
import { errorNotice, useNotice } from "./notice";
import { NewServiceForm } from "./NewServiceForm";
import { ServiceEditor } from "./ServiceEditor";
import { ServiceList } from "./ServiceList";

type Form = { kind: "new" } | { kind: "template"; source: ServiceSummary } | null;

export function ServicesScreen() {
  const [form, setForm] = useState<Form>(null);
  const [notice, showNotice] = useNotice();
  const report = (error: unknown) => showNotice(errorNotice(errorMessage(error)));

  const create = async (fields: { name: string; date: string | null }) => {
    try {
      await serviceStore.getState().createService(fields);
      setForm(null);
    } catch (error) {
      report(error);
    }
  };

  const copy = async (source: ServiceSummary, fields: { name: string; date: string | null }) => {
    try {
      const store = serviceStore.getState();
      const id = await store.duplicateService(source.id, { ...fields, defaultTheme: null, notes: null });
      await store.openService(id);
      setForm(null);
    } catch (error) {
      report(error);
    }
  };

  return (
    <div className="flex h-full min-h-0">
      <aside className="w-[300px] shrink-0 border-r border-white/10 p-4 xl:w-[340px]">
        <ServiceList onNew={() => setForm({ kind: "new" })} onTemplate={(source) => setForm({ kind: "template", source })} onNotice={showNotice} />
      </aside>
      <div className="relative min-w-0 flex-1">
        <div className="h-full overflow-y-auto p-6">
          <ServiceEditor onNotice={showNotice} />
        </div>
        {notice && (
          <p
            role="status"
            className={`absolute bottom-4 left-1/2 z-[60] max-w-[80%] -translate-x-1/2 rounded-lg border px-4 py-2 text-xs shadow-lg shadow-black/40 ${
              notice.tone === "ok" ? "border-tally-preview/40 bg-orl-ink text-tally-preview" : "border-red-500/40 bg-orl-ink text-red-400"
            }`}
          >
            {notice.text}
          </p>
        )}
      </div>
      {form?.kind === "new" && <NewServiceForm title="Nuevo servicio" confirmLabel="Crear" onSubmit={create} onClose={() => setForm(null)} />}
      {form?.kind === "template" && (
        <NewServiceForm
          title={`Usar «${form.source.name}» como plantilla`}
          confirmLabel="Crear copia"
          initialName={`${form.source.name} (copia)`}
          initialDate={null}
          onSubmit={(fields) => copy(form.source, fields)}
          onClose={() => setForm(null)}
        />
      )}
    </div>
  );
}
