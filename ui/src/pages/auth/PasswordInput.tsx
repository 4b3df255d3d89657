import { useState, type InputHTMLAttributes } from "react";
import { Eye, EyeOff } from "lucide-react";
import { Input } from "../../ui/kit/input";
import { formTextos } from "./sign-in-texts";

/** A password box with a show/hide button that the tab key skips. */
export function PasswordInput(props: Omit<InputHTMLAttributes<HTMLInputElement>, "type">) {
  const [visivel, setVisivel] = useState(false);
  const rotulo = visivel ? formTextos.ocultarSenha : formTextos.mostrarSenha;
  return (
    <div className="relative">
      <Input {...props} type={visivel ? "text" : "password"} className="pr-10" />
      <button
        type="button"
        tabIndex={-1}
        aria-label={rotulo}
        title={rotulo}
        onClick={() => setVisivel(!visivel)}
        className="absolute right-2 top-1/2 -translate-y-1/2 rounded p-1 text-muted-foreground hover:text-foreground"
      >
        {visivel ? <EyeOff className="h-4 w-4" /> : <Eye className="h-4 w-4" />}
      </button>
    </div>
  );
}
