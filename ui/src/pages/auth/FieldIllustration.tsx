// Five coloured field polygons with white sample points: decoration of the sign-in panel.
export function FieldIllustration({ className }: { className?: string }) {
  const talhoes = [
    { d: "M10 20 L90 10 L100 70 L20 80 Z", cor: "#4ade80" },
    { d: "M100 10 L190 25 L180 85 L100 70 Z", cor: "#facc15" },
    { d: "M20 80 L100 70 L95 140 L15 150 Z", cor: "#fb923c" },
    { d: "M100 70 L180 85 L185 150 L95 140 Z", cor: "#22c55e" },
    { d: "M15 150 L185 150 L175 190 L25 195 Z", cor: "#a3e635" },
  ];
  const pontos = [
    [55, 45],
    [145, 48],
    [58, 110],
    [140, 112],
    [100, 172],
  ];
  return (
    <svg viewBox="0 0 200 200" className={className} aria-hidden="true">
      {talhoes.map((t) => (
        <path key={t.d} d={t.d} fill={t.cor} fillOpacity={0.85} stroke="white" strokeWidth={2} />
      ))}
      {pontos.map(([x, y]) => (
        <circle key={`${x}-${y}`} cx={x} cy={y} r={5} fill="white" stroke="#14532d" strokeWidth={1.5} />
      ))}
    </svg>
  );
}
