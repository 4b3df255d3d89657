// A signed-in user with no organization and no platform flag has no page to reach.
import { Building2, LogOut } from "lucide-react";
import { useAuth } from "../../api/session";
import { Button } from "../../ui/kit/button";
import { Card, CardContent } from "../../ui/kit/card";
import { str } from "../../ui/strings";
import { textos } from "../../ui/texts";

export function NoOrganizationPage() {
  const { sessao, logout } = useAuth();
  return (
    <div className="flex min-h-full items-center justify-center p-6">
      <Card className="max-w-md">
        <CardContent className="flex flex-col items-center gap-4 p-8 text-center">
          <Building2 className="h-10 w-10 text-muted-foreground" />
          <h2 className="text-lg font-semibold">{str.semOrgTitulo}</h2>
          <p className="text-sm text-muted-foreground">{str.semOrgTexto}</p>
          <p className="text-sm">{sessao?.email}</p>
          <Button variant="outline" onClick={logout}>
            <LogOut />
            {textos.shell.sair}
          </Button>
        </CardContent>
      </Card>
    </div>
  );
}
