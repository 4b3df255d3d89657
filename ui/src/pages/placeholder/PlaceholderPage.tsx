// Stands in for screens that are not built yet, so routes and gates already work.
import { Construction } from "lucide-react";
import { Card, CardContent } from "../../ui/kit/card";
import { str } from "../../ui/strings";

export function PlaceholderPage({ nome }: { nome: string }) {
  return (
    <Card data-testid={`pagina-${nome}`}>
      <CardContent className="flex items-center gap-3 p-6 text-muted-foreground">
        <Construction className="h-5 w-5" />
        {str.emConstrucao}
      </CardContent>
    </Card>
  );
}
