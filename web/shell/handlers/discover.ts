// Loads every subsystem's `shellHandlers.ts` (web/<subsystem>/ or one folder
// deeper), which registers its permanent main-window handlers. Imported by AppShell.
import.meta.glob(['../../*/shellHandlers.ts', '../../*/*/shellHandlers.ts'], { eager: true })
