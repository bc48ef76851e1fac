/*
 * V82559_IZ2087 — the functions the Vorna ERP host calls in the plug-in
 * library. Load the module, write the connection parameters as rows named
 * "*BDE*<parameter>" into vorna.vorna_session, call DBSync with the open
 * database handle, call the report and print functions as the user asks,
 * call LibExit once, then unload. All calls come from one thread.
 *
 * On 32-bit Windows every function uses the register calling convention the
 * host expects (first three arguments in EAX, EDX, ECX; regparm(3) in GCC
 * terms); elsewhere the platform's C convention. None returns a value.
 * Errors raised inside a call and not handled by the library's windows reach
 * the caller as C++ exceptions (vorna::Exception).
 */
#ifndef V82559_IZ2087_H
#define V82559_IZ2087_H

#include <stdint.h>

#if defined(__i386__) && (defined(__GNUC__) || defined(__clang__))
#  define VORNA_REGISTER __attribute__((regparm(3)))
#else
#  define VORNA_REGISTER
#endif

#ifdef __cplusplus
namespace vorna { class TF_Espelho_Nota_Saida; }
typedef vorna::TF_Espelho_Nota_Saida* VornaMirrorFormRef;
extern "C" {
#else
typedef void* VornaMirrorFormRef;
#endif

/* Ordinal 4. Opens the multiple price tables report; `modal` non-zero shows
 * it modally after checking the server's clock against the local one. */
void VORNA_REGISTER Ex_F_RTabelaPrecoMultiplas(void* ignored, uint8_t modal);

/* Ordinals 5 to 9. Print the invoice mirror of the invoices the host put into
 * VORNA.CLAUSULA_IN under key 1, in one customer's layout, on the printer of
 * the host's invoice-mirror form. `form` is the address of the host's
 * variable holding that form. */
void VORNA_REGISTER ex_impressao_nota_espelho_solmera(VornaMirrorFormRef* form);
void VORNA_REGISTER ex_impressao_nota_espelho_darnwick(VornaMirrorFormRef* form);
void VORNA_REGISTER ex_impressaonotaespelhotenio(VornaMirrorFormRef* form);
void VORNA_REGISTER ex_impressao_nota_espelho_vessopalta(VornaMirrorFormRef* form);
void VORNA_REGISTER ex_impressao_nota_espelho_quemora(VornaMirrorFormRef* form);

/* Ordinal 10. Adopts the host's open database handle (which the library
 * never closes) and the parameters and language the host wrote. */
void VORNA_REGISTER DBSync(void* ignored1, void* handle, void* ignored3);

/* Ordinal 11. Releases the library's shared objects and gives the host's
 * format settings back; call once, before unloading. A second call does
 * nothing; every other function raises an error after it.
 *
 * A library that could not start when it was loaded raises "The library
 * could not start: <reason>" from every function, LibExit included; unload
 * it, take the reason away and load it again. Loading and unloading can be
 * repeated any number of times in one process. */
void VORNA_REGISTER LibExit(void);

#ifdef __cplusplus
}
#endif

#endif
