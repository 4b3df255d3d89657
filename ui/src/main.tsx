import { StrictMode } from "react";
import { createRoot } from "react-dom/client";
import "./index.css";
import { App } from "./app/App";

const root = document.getElementById("root");
if (!root) throw new Error("Elemento raiz #root não encontrado no index.html");
createRoot(root).render(
  <StrictMode>
    <App />
  </StrictMode>,
);
