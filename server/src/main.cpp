#include <cstdio>

int main() {
  std::puts("terralux-server: em construção");
  return 0;
}
