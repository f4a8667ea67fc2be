// "Agregar pasaje o lectura bíblica": the Bibles screen in a full-size frame; its passage panel
// adds the built passage to the open service and reports it itself.
import { ModalFrame } from "../../console/ModalFrame";
import { BiblesScreen } from "../bibles/BiblesScreen";

export function AddPassageDialog({ onClose }: { onClose(): void }) {
  return (
    <ModalFrame title="Agregar pasaje o lectura bíblica" onClose={onClose} full>
      <BiblesScreen />
    </ModalFrame>
  );
}
