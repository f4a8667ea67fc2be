// Reordering list rows with the platform's native drag and drop.
import { useState, type DragEvent } from "react";

export interface DragRowProps {
  draggable: true;
  onDragStart(event: DragEvent): void;
  onDragOver(event: DragEvent): void;
  onDrop(event: DragEvent): void;
  onDragEnd(): void;
}

export function useDragReorder(onMove: (from: number, to: number) => void) {
  const [dragging, setDragging] = useState<number | null>(null);
  const [over, setOver] = useState<number | null>(null);
  const clear = () => {
    setDragging(null);
    setOver(null);
  };
  const itemProps = (index: number): DragRowProps => ({
    draggable: true,
    onDragStart: (event) => {
      event.dataTransfer.effectAllowed = "move";
      event.dataTransfer.setData("text/plain", String(index));
      setDragging(index);
    },
    onDragOver: (event) => {
      if (dragging === null) return;
      event.preventDefault();
      setOver(index);
    },
    onDrop: (event) => {
      event.preventDefault();
      if (dragging !== null && dragging !== index) onMove(dragging, index);
      clear();
    },
    onDragEnd: clear,
  });
  return { dragging, over, itemProps };
}
