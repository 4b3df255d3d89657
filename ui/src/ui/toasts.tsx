// The one toast area, bottom right; pages raise toasts with `toast` from sonner.
import { Toaster } from "sonner";

export function ToastArea() {
  return <Toaster position="bottom-right" richColors closeButton />;
}
