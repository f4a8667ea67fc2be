import { useEffect } from "react";
import { primaryButtonClass, secondaryButtonClass } from "../../console/styles";
import { serviceStore } from "../../console/serviceStore";
import { waitForBootReady } from "../../windows/bootReady";

export function LastServiceOffer() {
  const offer = serviceStore((state) => state.offer);
  const open = serviceStore((state) => state.serviceId !== null);
  // The console mounts while boot is still opening the library: look once it is open.
  useEffect(() => {
    const boot = waitForBootReady();
    boot.ready.then(() => serviceStore.getState().checkLatest().catch(() => {}));
    return () => boot.cancel();
  }, []);
  if (!offer || open) return null;
  return (
    <section aria-label="Último servicio" className="rounded-lg border border-orl-gold/20 bg-orl-gold/5 p-3 text-xs text-zinc-300">
      <p>
        Último servicio: <strong className="text-orl-gold">{offer.name}</strong> · {offer.itemCount} ítems
      </p>
      <div className="mt-2 flex gap-2">
        <button type="button" className={primaryButtonClass} onClick={() => void serviceStore.getState().openService(offer.id)}>
          Abrir
        </button>
        <button type="button" className={secondaryButtonClass} onClick={() => serviceStore.getState().dismissOffer()}>
          Ahora no
        </button>
      </div>
    </section>
  );
}
