// Addresses, their pages and their role gates. Every redirect replaces the history entry.
import type { ReactNode } from "react";
import { Navigate, Route, Routes } from "react-router-dom";
import { atLeast, currentRole, type Role } from "../api/roles";
import { useAuth } from "../api/session";
import { HomePage } from "../pages/home/HomePage";
import { PlaceholderPage } from "../pages/placeholder/PlaceholderPage";

function PeloMenos({ papel, senao, children }: { papel: Role; senao: string; children: ReactNode }) {
  const { sessao } = useAuth();
  return atLeast(currentRole(sessao), papel) ? <>{children}</> : <Navigate to={senao} replace />;
}

function SoPlataforma({ children }: { children: ReactNode }) {
  const { sessao } = useAuth();
  return sessao?.isPlatformAdmin ? <>{children}</> : <Navigate to="/" replace />;
}

function Inicio() {
  const { sessao } = useAuth();
  if (sessao?.isPlatformAdmin || !sessao?.orgAtual) return <Navigate to="/admin" replace />;
  return <HomePage />;
}

export function AppRoutes() {
  return (
    <Routes>
      <Route path="/" element={<Inicio />} />
      <Route path="/produtores" element={<PlaceholderPage nome="produtores" />} />
      <Route path="/fazendas" element={<PlaceholderPage nome="fazendas" />} />
      <Route path="/talhoes" element={<PlaceholderPage nome="talhoes" />} />
      <Route path="/talhoes/:id" element={<PlaceholderPage nome="talhao" />} />
      <Route path="/talhoes/:id/:aba" element={<PlaceholderPage nome="talhao" />} />
      <Route
        path="/zonas/novo"
        element={
          <PeloMenos papel="AGRONOMO" senao="/talhoes">
            <PlaceholderPage nome="editor-zonas" />
          </PeloMenos>
        }
      />
      <Route
        path="/zonas/:id/editar"
        element={
          <PeloMenos papel="AGRONOMO" senao="/talhoes">
            <PlaceholderPage nome="editor-zonas" />
          </PeloMenos>
        }
      />
      <Route path="/zonas/:id" element={<PlaceholderPage nome="zonas" />} />
      <Route path="/analises" element={<PlaceholderPage nome="analises" />} />
      <Route
        path="/analises/nova"
        element={
          <PeloMenos papel="AGRONOMO" senao="/analises">
            <PlaceholderPage nome="nova-analise" />
          </PeloMenos>
        }
      />
      <Route path="/analises/:id" element={<PlaceholderPage nome="analise" />} />
      <Route path="/insumos" element={<PlaceholderPage nome="insumos" />} />
      <Route path="/formulas" element={<PlaceholderPage nome="formulas" />} />
      <Route path="/equipe" element={<PlaceholderPage nome="equipe" />} />
      {["/admin", "/admin/usuarios", "/admin/orgs"].map((path) => (
        <Route
          key={path}
          path={path}
          element={
            <SoPlataforma>
              <PlaceholderPage nome={path.slice(1).replace("/", "-")} />
            </SoPlataforma>
          }
        />
      ))}
      <Route path="*" element={<Navigate to="/" replace />} />
    </Routes>
  );
}
