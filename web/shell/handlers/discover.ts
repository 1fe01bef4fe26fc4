// Loads every subsystem's `shellHandlers.ts`, which registers its permanent
// main-window handlers. Imported by AppShell.
import.meta.glob('../../*/shellHandlers.ts', { eager: true })
