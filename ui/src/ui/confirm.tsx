// One confirmation question at a time: ask(question) resolves true (confirm) or false.
import { createContext, useCallback, useContext, useRef, useState, type ReactNode } from "react";
import { Button } from "./kit/button";
import { Dialog, DialogContent, DialogDescription, DialogFooter, DialogHeader, DialogTitle } from "./kit/dialog";
import { str } from "./strings";

export interface Pergunta {
  titulo: string;
  descricao?: string;
  confirmar?: string;
  cancelar?: string;
  perigo?: boolean;
}

type Ask = (pergunta: Pergunta) => Promise<boolean>;

const ConfirmContext = createContext<Ask | null>(null);

export function ConfirmProvider({ children }: { children: ReactNode }) {
  const [pergunta, setPergunta] = useState<Pergunta | null>(null);
  const resolver = useRef<((sim: boolean) => void) | null>(null);

  const responder = useCallback((sim: boolean) => {
    resolver.current?.(sim);
    resolver.current = null;
    setPergunta(null);
  }, []);

  const ask = useCallback<Ask>((p) => {
    // A new question ends the one still open with "no".
    resolver.current?.(false);
    setPergunta(p);
    return new Promise<boolean>((resolve) => {
      resolver.current = resolve;
    });
  }, []);

  return (
    <ConfirmContext.Provider value={ask}>
      {children}
      <Dialog open={pergunta !== null} onOpenChange={(open) => !open && responder(false)}>
        <DialogContent className="max-w-md">
          <DialogHeader>
            <DialogTitle>{pergunta?.titulo}</DialogTitle>
            {pergunta?.descricao ? <DialogDescription>{pergunta.descricao}</DialogDescription> : null}
          </DialogHeader>
          <DialogFooter>
            <Button variant="outline" onClick={() => responder(false)}>
              {pergunta?.cancelar ?? str.cancelar}
            </Button>
            <Button variant={pergunta?.perigo ? "destructive" : "default"} onClick={() => responder(true)}>
              {pergunta?.confirmar ?? str.confirmar}
            </Button>
          </DialogFooter>
        </DialogContent>
      </Dialog>
    </ConfirmContext.Provider>
  );
}

export function useConfirm(): Ask {
  const ask = useContext(ConfirmContext);
  if (!ask) throw new Error("useConfirm deve ser usado dentro de <ConfirmProvider>");
  return ask;
}
