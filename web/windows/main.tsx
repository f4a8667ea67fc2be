import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "../styles/app.css";

function App() {
  const kind = new URLSearchParams(window.location.search).get("window") ?? "main";
  return <div data-window={kind}>Orlenta</div>;
}

createRoot(document.getElementById("root")!).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
