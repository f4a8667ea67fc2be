// The identify overlay: the monitor's number, large, over a dimmed see-through window.
import { useState } from "react";

export function IdentifyWindow() {
  const [number] = useState(() => new URLSearchParams(window.location.search).get("n") || "?");
  return (
    <div className="fixed inset-0 flex items-center justify-center" style={{ background: "rgba(0, 0, 0, 0.6)" }}>
      <span
        style={{
          fontFamily: "ui-monospace, monospace",
          fontWeight: 700,
          fontSize: "28vh",
          lineHeight: "28vh",
          color: "#D4A76A",
          textShadow: "0 0 40px rgba(0, 0, 0, 0.9)",
        }}
      >
        {number}
      </span>
    </div>
  );
}
