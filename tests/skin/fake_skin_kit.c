/* Stands in for the skin kit: its SkinH_AttachRes takes ten stdcall values, so it sees
   the four trailing values too, and records every call. With NO_SKIN_EXPORT it exports
   something else only. */
int fake_kit_calls;
int fake_kit_arguments[10];

int __stdcall fake_kit_entry(int instance, int reason, int reserved) {
  (void)instance, (void)reason, (void)reserved;
  return 1;
}

#ifndef NO_SKIN_EXPORT
__declspec(dllexport) int __stdcall SkinH_AttachRes(int a, int b, int c, int d, int e, int f, int g, int h, int i,
                                                    int j) {
  const int values[10] = {a, b, c, d, e, f, g, h, i, j};
  for (int k = 0; k < 10; ++k) fake_kit_arguments[k] = values[k];
  ++fake_kit_calls;
  return 0x5C1;
}
#endif

__declspec(dllexport) int* fake_kit_record(void) { return &fake_kit_calls; }

__declspec(dllexport) int* fake_kit_values(void) { return fake_kit_arguments; }
