import logo from "./assets/logo-terralux.png";

// Placeholder until the application frame is built.
export function App() {
  return (
    <main
      data-testid="placeholder"
      className="flex min-h-screen flex-col items-center justify-center gap-4 bg-green-50 text-green-900"
    >
      <img src={logo} alt="Terralux" className="h-24 w-24" />
      <h1 className="text-2xl font-semibold">Terralux</h1>
      <p className="text-sm">Do laudo de solo ao mapa de aplicação em minutos.</p>
    </main>
  );
}
