// "Meu perfil": the signed-in user's name and password.
import { useEffect, useState } from "react";
import { Loader2 } from "lucide-react";
import { toast } from "sonner";
import { authApi } from "../../api/auth";
import { useAuth } from "../../api/session";
import { Button } from "../../ui/kit/button";
import { Dialog, DialogContent, DialogHeader, DialogTitle } from "../../ui/kit/dialog";
import { Input } from "../../ui/kit/input";
import { Label } from "../../ui/kit/label";
import { Tabs, TabsContent, TabsList, TabsTrigger } from "../../ui/kit/tabs";
import { str } from "../../ui/strings";

function mensagem(err: unknown): string {
  return err instanceof Error ? err.message : String(err);
}

export function AccountDialog({ aberto, aoMudar }: { aberto: boolean; aoMudar: (aberto: boolean) => void }) {
  const { sessao, recarregar } = useAuth();
  const [nome, setNome] = useState("");
  const [senhaAtual, setSenhaAtual] = useState("");
  const [novaSenha, setNovaSenha] = useState("");
  const [salvando, setSalvando] = useState<"perfil" | "senha" | null>(null);

  useEffect(() => {
    if (!aberto) return;
    setNome(sessao?.nome ?? "");
    setSenhaAtual("");
    setNovaSenha("");
    // Filled once per opening, not on every session change while open.
  }, [aberto]);

  async function salvarPerfil() {
    setSalvando("perfil");
    try {
      await authApi.updateProfile(nome.trim());
      await recarregar();
      toast.success(str.perfilSalvo);
    } catch (err) {
      toast.error(mensagem(err));
    } finally {
      setSalvando(null);
    }
  }

  async function salvarSenha() {
    setSalvando("senha");
    try {
      await authApi.changePassword(senhaAtual, novaSenha);
      setSenhaAtual("");
      setNovaSenha("");
      toast.success(str.perfilSenhaAlterada);
    } catch (err) {
      toast.error(mensagem(err));
    } finally {
      setSalvando(null);
    }
  }

  return (
    <Dialog open={aberto} onOpenChange={aoMudar}>
      <DialogContent className="max-w-lg" aria-describedby={undefined}>
        <DialogHeader>
          <DialogTitle>{str.perfilTitulo}</DialogTitle>
        </DialogHeader>
        <Tabs defaultValue="perfil">
          <TabsList>
            <TabsTrigger value="perfil">{str.perfilAbaPerfil}</TabsTrigger>
            <TabsTrigger value="senha">{str.perfilAbaSenha}</TabsTrigger>
          </TabsList>
          <TabsContent value="perfil" className="space-y-4">
            <div className="space-y-1.5">
              <Label htmlFor="perfil-nome">{str.perfilNome}</Label>
              <Input id="perfil-nome" autoComplete="name" value={nome} onChange={(e) => setNome(e.target.value)} />
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="perfil-email">{str.perfilEmail}</Label>
              <Input id="perfil-email" readOnly value={sessao?.email ?? ""} />
            </div>
            <div className="flex justify-end">
              <Button onClick={salvarPerfil} disabled={nome.trim() === "" || salvando !== null}>
                {salvando === "perfil" ? <Loader2 className="animate-spin" /> : null}
                {str.perfilSalvar}
              </Button>
            </div>
          </TabsContent>
          <TabsContent value="senha" className="space-y-4">
            <div className="space-y-1.5">
              <Label htmlFor="perfil-senha-atual">{str.perfilSenhaAtual}</Label>
              <Input id="perfil-senha-atual" type="password" autoComplete="current-password" value={senhaAtual} onChange={(e) => setSenhaAtual(e.target.value)} />
            </div>
            <div className="space-y-1.5">
              <Label htmlFor="perfil-nova-senha">{str.perfilNovaSenha}</Label>
              <Input id="perfil-nova-senha" type="password" autoComplete="new-password" value={novaSenha} onChange={(e) => setNovaSenha(e.target.value)} />
            </div>
            <div className="flex justify-end">
              <Button onClick={salvarSenha} disabled={senhaAtual === "" || novaSenha.length < 8 || salvando !== null}>
                {salvando === "senha" ? <Loader2 className="animate-spin" /> : null}
                {str.perfilSalvar}
              </Button>
            </div>
          </TabsContent>
        </Tabs>
      </DialogContent>
    </Dialog>
  );
}
