// A stores test's stand-in for the service: an answer in its envelope, and a
// store container installed in an app (the reset registry is a plugin,
// applied once the container is installed) with the client pointed at a
// test address.
import { setActivePinia } from 'pinia'
import { createApp } from 'vue'
import { configureApiClient } from '../../core/api/client'
import { createStoreContainer } from '../../core/stores/container'

export function serviceAnswer(data: unknown, status = 200): Response {
  return new Response(JSON.stringify(status < 400 ? { code: 0, message: 'ok', data } : { code: status, message: '服务器错误', data: null }), {
    status,
    headers: { 'content-type': 'application/json' },
  })
}

export function useTestStoreContainer(): void {
  const pinia = createStoreContainer()
  createApp({}).use(pinia)
  setActivePinia(pinia)
  configureApiClient({ baseUrl: 'http://service.test/api' })
}
