import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../styles/app.css";
import { currentWindow } from "../shell";

function App() {
  const kind = new URLSearchParams(window.location.search).get("window") ?? "main";
  return (
    <div data-window={kind} data-label={currentWindow.label} style={{ color: "#f4f4f5", padding: 16, fontFamily: "Inter, sans-serif" }}>
      Orlenta · {kind}
    </div>
  );
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
