// The reply envelope shared by the API server and the bridge: {result:{data}} or {error:{message}}.

export const respostaInvalida = "Unable to transform response from server";

/** A failure reported by the other side, carrying its message as it stands. */
export class RpcError extends Error {
  readonly code?: number;
  readonly httpStatus: number;
  readonly data?: unknown;

  constructor(message: string, httpStatus: number, code?: number, data?: unknown) {
    super(message);
    this.name = "RpcError";
    this.httpStatus = httpStatus;
    this.code = code;
    this.data = data;
  }
}

function isObject(value: unknown): value is Record<string, unknown> {
  return typeof value === "object" && value !== null && !Array.isArray(value);
}

/** Reads a reply body: yields `result.data` or throws the `error.message`. */
export async function decodeEnvelope<T>(res: Response): Promise<T> {
  let body: unknown;
  try {
    body = await res.json();
  } catch {
    throw new Error(respostaInvalida);
  }
  if (isObject(body) && isObject(body.result) && "data" in body.result) return body.result.data as T;
  if (isObject(body) && isObject(body.error) && typeof body.error.message === "string") {
    const code = typeof body.error.code === "number" ? body.error.code : undefined;
    throw new RpcError(body.error.message, res.status, code, body.error.data);
  }
  throw new Error(respostaInvalida);
}
