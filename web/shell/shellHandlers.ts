// The shell's own permanent main-window handlers.
import { startCatalogResponder } from './catalog'
import { registerMainWindowHandler } from './handlers/registry'

registerMainWindowHandler('catalog:lookup', startCatalogResponder)
