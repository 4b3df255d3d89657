// From the outside in: session, confirmation, router, then the gate.
import { HashRouter } from "react-router-dom";
import { AuthProvider, useAuth } from "../api/session";
import { NoOrganizationPage } from "../pages/auth/NoOrganizationPage";
import { SignInScreen } from "../pages/auth/SignInScreen";
import { ConfirmProvider } from "../ui/confirm";
import { ErrorGuard } from "../ui/error-guard";
import { Layout } from "../ui/layout";
import { textos } from "../ui/texts";
import { ToastArea } from "../ui/toasts";
import { AppRoutes } from "./routes";

function Gate() {
  const { sessao, carregando } = useAuth();
  if (carregando) {
    return <div className="flex h-full items-center justify-center text-muted-foreground">{textos.app.carregando}</div>;
  }
  if (!sessao) return <SignInScreen />;
  if (!sessao.isPlatformAdmin && !sessao.orgAtual) return <NoOrganizationPage />;
  return (
    <Layout>
      <ErrorGuard>
        <AppRoutes />
      </ErrorGuard>
    </Layout>
  );
}

export function App() {
  return (
    <AuthProvider>
      <ConfirmProvider>
        <HashRouter>
          <Gate />
        </HashRouter>
      </ConfirmProvider>
      <ToastArea />
    </AuthProvider>
  );
}
