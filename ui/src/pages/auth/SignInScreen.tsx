// Shown whenever nobody is signed in: sign in, create an account, ask for and use a reset link.
import { useEffect, useState, type FormEvent, type ReactNode } from "react";
import { useNavigate, useSearchParams } from "react-router-dom";
import { AlertTriangle, CheckCircle2, Loader2 } from "lucide-react";
import logo from "../../assets/logo-terralux.png";
import { authApi } from "../../api/auth";
import { useAuth } from "../../api/session";
import { Button } from "../../ui/kit/button";
import { Input } from "../../ui/kit/input";
import { Label } from "../../ui/kit/label";
import { textos } from "../../ui/texts";
import { FieldIllustration } from "./FieldIllustration";
import { PasswordInput } from "./PasswordInput";
import { formTextos as f, mensagemDeFalha, modos, vantagens, type Modo } from "./sign-in-texts";

function Campo({ id, rotulo, extra, dica, children }: { id: string; rotulo: string; extra?: ReactNode; dica?: string; children: ReactNode }) {
  return (
    <div className="space-y-1.5">
      <div className="flex items-center justify-between">
        <Label htmlFor={id}>{rotulo}</Label>
        {extra}
      </div>
      {children}
      {dica ? <p className="text-xs text-muted-foreground">{dica}</p> : null}
    </div>
  );
}

function Link({ onClick, children }: { onClick: () => void; children: ReactNode }) {
  return (
    <button type="button" onClick={onClick} className="font-medium text-primary hover:underline">
      {children}
    </button>
  );
}

export function SignInScreen() {
  const { login, register } = useAuth();
  const navigate = useNavigate();
  const [params] = useSearchParams();
  const tokenInicial = params.get("token");
  const [modo, setModo] = useState<Modo>(tokenInicial ? "reset" : "login");
  const [token, setToken] = useState(tokenInicial ?? "");
  const [nome, setNome] = useState("");
  const [organizacao, setOrganizacao] = useState("");
  const [email, setEmail] = useState("");
  const [senha, setSenha] = useState("");
  const [novaSenha, setNovaSenha] = useState("");
  const [confirmacao, setConfirmacao] = useState("");
  const [erro, setErro] = useState<string | null>(null);
  const [info, setInfo] = useState<string | null>(null);
  const [enviando, setEnviando] = useState(false);

  // A reset link opened while the screen is already showing switches it to the reset form.
  useEffect(() => {
    if (!tokenInicial) return;
    setToken(tokenInicial);
    setModo("reset");
    setErro(null);
    setInfo(null);
  }, [tokenInicial]);

  function trocarModo(novo: Modo) {
    setModo(novo);
    setErro(null);
    setInfo(null);
  }

  async function executar(e: FormEvent) {
    e.preventDefault();
    setErro(null);
    setInfo(null);
    setEnviando(true);
    try {
      if (modo === "login") {
        await login(email, senha);
        navigate("/", { replace: true });
      } else if (modo === "registro") {
        if (senha.length < 8) throw new Error(f.senhaCurta);
        await register(nome, email, senha, organizacao);
        navigate("/", { replace: true });
      } else if (modo === "esqueci") {
        await authApi.requestPasswordReset(email);
        setInfo(f.linkEnviado);
      } else {
        if (novaSenha.length < 8) throw new Error(f.senhaCurta);
        if (novaSenha !== confirmacao) throw new Error(f.senhasDiferentes);
        await authApi.resetPassword(token, novaSenha);
        setSenha("");
        setNovaSenha("");
        setConfirmacao("");
        setModo("login");
        setInfo(f.senhaRedefinida);
        // The used link should not reopen the reset form on reload.
        navigate("/", { replace: true });
      }
    } catch (err) {
      setErro(mensagemDeFalha(err, textos.auth.semConexao));
    } finally {
      setEnviando(false);
    }
  }

  const texto = modos[modo];
  return (
    <div className="flex min-h-full">
      <aside className="relative hidden w-[44%] flex-col justify-between overflow-hidden bg-gradient-to-br from-green-700 via-green-600 to-emerald-500 p-10 text-white lg:flex">
        <div className="flex items-center gap-3">
          <img src={logo} alt="" className="h-10 w-10 rounded-md bg-white/90 p-1" />
          <div>
            <p className="text-xl font-semibold">{textos.app.name}</p>
            <p className="text-sm text-white/80">{textos.app.tagline}</p>
          </div>
        </div>
        <ul className="relative z-10 space-y-4">
          {vantagens.map((v) => (
            <li key={v} className="flex items-center gap-3 text-lg font-medium">
              <CheckCircle2 className="h-5 w-5 shrink-0 text-green-100" />
              {v}
            </li>
          ))}
        </ul>
        <div className="flex items-end justify-between">
          <FieldIllustration className="h-40 w-40 opacity-90" />
          <FieldIllustration className="h-24 w-24 rotate-12 opacity-60" />
        </div>
      </aside>
      <main className="flex flex-1 items-center justify-center p-6">
        <div className="w-full max-w-sm space-y-6">
          <div className="flex flex-col items-center gap-2 text-center lg:hidden">
            <img src={logo} alt="" className="h-12 w-12" />
            <p className="text-xl font-semibold">{textos.app.name}</p>
            <p className="text-sm text-muted-foreground">{textos.app.tagline}</p>
          </div>
          <div className="space-y-1">
            <h2 className="text-2xl font-semibold tracking-tight">{texto.titulo}</h2>
            <p className="text-sm text-muted-foreground">{texto.subtitulo}</p>
          </div>
          <form className="space-y-4" onSubmit={executar}>
            {modo === "registro" ? (
              <>
                <Campo id="nome" rotulo={textos.auth.nome}>
                  <Input id="nome" required autoComplete="name" placeholder={f.placeholderNome} value={nome} onChange={(e) => setNome(e.target.value)} />
                </Campo>
                <Campo id="organizacao" rotulo={textos.auth.organizacao} dica={f.dicaOrganizacao}>
                  <Input id="organizacao" required autoComplete="organization" placeholder={f.placeholderOrganizacao} value={organizacao} onChange={(e) => setOrganizacao(e.target.value)} />
                </Campo>
              </>
            ) : null}
            {modo !== "reset" ? (
              <Campo id="email" rotulo={textos.auth.email}>
                <Input id="email" type="email" required autoComplete="email" placeholder={f.placeholderEmail} value={email} onChange={(e) => setEmail(e.target.value)} />
              </Campo>
            ) : null}
            {modo === "login" || modo === "registro" ? (
              <Campo
                id="senha"
                rotulo={textos.auth.senha}
                dica={modo === "registro" ? f.dicaSenha : undefined}
                extra={
                  modo === "login" ? (
                    <button type="button" className="text-xs font-medium text-primary hover:underline" onClick={() => trocarModo("esqueci")}>
                      {f.esqueciSenha}
                    </button>
                  ) : undefined
                }
              >
                <PasswordInput
                  id="senha"
                  required
                  autoComplete={modo === "login" ? "current-password" : "new-password"}
                  placeholder={f.placeholderSenha}
                  value={senha}
                  onChange={(e) => setSenha(e.target.value)}
                />
              </Campo>
            ) : null}
            {modo === "reset" ? (
              <>
                <Campo id="novaSenha" rotulo={f.novaSenha} dica={f.dicaSenha}>
                  <PasswordInput id="novaSenha" required autoComplete="new-password" placeholder={f.placeholderSenha} value={novaSenha} onChange={(e) => setNovaSenha(e.target.value)} />
                </Campo>
                <Campo id="confirmacao" rotulo={f.confirmarSenha}>
                  <PasswordInput id="confirmacao" required autoComplete="new-password" placeholder={f.placeholderSenha} value={confirmacao} onChange={(e) => setConfirmacao(e.target.value)} />
                </Campo>
              </>
            ) : null}
            {erro ? (
              <div role="alert" className="flex items-start gap-2 rounded-md border border-red-200 bg-red-50 p-3 text-sm text-red-700">
                <AlertTriangle className="mt-0.5 h-4 w-4 shrink-0" />
                <span>
                  {textos.auth.erro} {erro}
                </span>
              </div>
            ) : null}
            {info ? (
              <div role="status" className="flex items-start gap-2 rounded-md border border-green-200 bg-green-50 p-3 text-sm text-green-800">
                <CheckCircle2 className="mt-0.5 h-4 w-4 shrink-0" />
                <span>{info}</span>
              </div>
            ) : null}
            <Button type="submit" className="w-full" disabled={enviando}>
              {enviando ? <Loader2 className="animate-spin" /> : null}
              {enviando ? texto.enviando : texto.enviar}
            </Button>
          </form>
          <p className="text-center text-sm text-muted-foreground">
            {modo === "login" ? (
              <>
                {textos.auth.naoTenhoConta}? <Link onClick={() => trocarModo("registro")}>{textos.auth.criarConta}</Link>
              </>
            ) : modo === "registro" ? (
              <>
                {textos.auth.jaTenhoConta}? <Link onClick={() => trocarModo("login")}>{textos.auth.entrar}</Link>
              </>
            ) : (
              <Link onClick={() => trocarModo("login")}>{f.voltarLogin}</Link>
            )}
          </p>
        </div>
      </main>
    </div>
  );
}
