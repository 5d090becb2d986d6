#include <cstdio>
int main() { std::fputs("usage: petran -compress -compressionmethod deflate|bytepair FILE\n", stderr); return 2; }
