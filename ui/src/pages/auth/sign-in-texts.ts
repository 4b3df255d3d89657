// Texts of the sign-in screen: its four modes and the selling points of the side panel.
export type Modo = "login" | "registro" | "esqueci" | "reset";

export const modos: Record<Modo, { titulo: string; subtitulo: string; enviar: string; enviando: string }> = {
  login: {
    titulo: "Bem-vindo de volta",
    subtitulo: "Entre para acessar seus mapas e análises.",
    enviar: "Entrar",
    enviando: "Entrando…",
  },
  registro: {
    titulo: "Crie sua conta",
    subtitulo: "Do laudo de solo ao mapa de aplicação em minutos.",
    enviar: "Criar conta",
    enviando: "Criando…",
  },
  esqueci: {
    titulo: "Recuperar senha",
    subtitulo: "Informe seu e-mail e enviaremos um link para redefinir a senha.",
    enviar: "Enviar link",
    enviando: "Aguarde...",
  },
  reset: {
    titulo: "Redefinir senha",
    subtitulo: "Escolha uma nova senha para sua conta.",
    enviar: "Redefinir senha",
    enviando: "Aguarde...",
  },
};

export const vantagens = [
  "Laudo de solo vira zonas de manejo",
  "Doses calculadas por zona, com seus produtos",
  "Exporta KMZ, shapefile e PDF direto pro campo",
];

export const formTextos = {
  novaSenha: "Nova senha",
  confirmarSenha: "Confirmar nova senha",
  esqueciSenha: "Esqueci minha senha",
  voltarLogin: "Voltar ao login",
  mostrarSenha: "Mostrar senha",
  ocultarSenha: "Ocultar senha",
  dicaOrganizacao: "É o nome da sua conta no Terralux — você pode convidar sua equipe depois.",
  dicaSenha: "Mínimo de 8 caracteres.",
  senhaCurta: "A senha deve ter ao menos 8 caracteres.",
  senhasDiferentes: "As senhas não conferem.",
  linkEnviado:
    "Se o e-mail estiver cadastrado, enviamos um link para redefinir a senha. Verifique sua caixa de entrada.",
  senhaRedefinida: "Senha redefinida! Você já pode entrar com a nova senha.",
  placeholderNome: "Maria Silva",
  placeholderOrganizacao: "Fazenda ou consultoria",
  placeholderEmail: "voce@exemplo.com.br",
  placeholderSenha: "••••••••",
};

/** The message shown after "Não foi possível concluir:"; network failures get the fixed text. */
export function mensagemDeFalha(err: unknown, semConexao: string): string {
  const message = err instanceof Error ? err.message : String(err);
  return /fetch|network|failed/i.test(message) ? semConexao : message;
}
