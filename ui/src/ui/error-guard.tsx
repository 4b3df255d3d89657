// Catches a page that fails while drawing; the frame around it stays usable.
import { Component, type ErrorInfo, type ReactNode } from "react";
import { AlertTriangle } from "lucide-react";
import { Button } from "./kit/button";
import { str } from "./strings";

interface State {
  falha: Error | null;
}

export class ErrorGuard extends Component<{ children: ReactNode }, State> {
  state: State = { falha: null };

  static getDerivedStateFromError(error: unknown): State {
    return { falha: error instanceof Error ? error : new Error(String(error ?? "")) };
  }

  componentDidCatch(error: unknown, info: ErrorInfo) {
    console.error("[ErrorBoundary] tela quebrou:", error, info.componentStack);
  }

  render() {
    const { falha } = this.state;
    if (!falha) return this.props.children;
    return (
      <div className="flex min-h-[60vh] flex-col items-center justify-center gap-3 text-center" role="alert">
        <AlertTriangle className="h-10 w-10 text-amber-500" />
        <h2 className="text-lg font-semibold">{str.erroTelaTitulo}</h2>
        <p className="max-w-md text-sm text-muted-foreground">{falha.message || str.erroTelaSemMensagem}</p>
        <div className="flex gap-2">
          <Button variant="outline" onClick={() => this.setState({ falha: null })}>
            {str.erroTelaTentar}
          </Button>
          <Button onClick={() => window.location.reload()}>{str.erroTelaRecarregar}</Button>
        </div>
      </div>
    );
  }
}
