// Window machinery of the shell: secondary windows, payloads, window
// profiles, the window bridge and the main window's permanent handlers.
export * from './windows/labels'
export * from './windows/payload'
export * from './windows/openDialogWindow'
export * from './windows/windowProfile'
export * from './bridge/ids'
export * from './bridge/topics'
export * from './bridge/requester'
export * from './bridge/answerer'
export * from './handlers/registry'
export { default as DialogFrame } from './windows/DialogFrame.vue'
