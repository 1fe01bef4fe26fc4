// The main window's permanent answer to the QR window: the order's set-up,
// creating and replacing QR codes, and their state. The sender is checked by
// the bridge kit; the session and `payment.order.create` when a request arrives.
import { isUuid } from '../core/utils/ids'
import { answerGuarded } from '../shell/bridge/guardedAnswer'
import { registerMainWindowHandler } from '../shell/handlers/registry'
import { orderPaymentIntentsApi, paymentChannelsApi } from './api'
import { orderOnlinePaymentTopic, TEXT_ONLINE_FAILED, type OnlinePaymentRequest } from './topics'

export const TEXT_ONLINE_DENIED = '当前账号没有发起线上二维码收款的权限'

export async function answerOnlinePayment(request: OnlinePaymentRequest): Promise<Record<string, unknown>> {
  const orderID = request.orderID.trim()
  if (!isUuid(orderID)) throw new Error('订单编号无效')
  const paymentOrderID = (request.paymentOrderID ?? '').trim()
  switch (request.action) {
    case 'load': {
      const [order, channels, nodes] = await Promise.all([
        orderPaymentIntentsApi.getCollectedOrder(orderID),
        paymentChannelsApi.listTenantPaymentChannels(),
        orderPaymentIntentsApi.listOrderReceivableNodes(orderID),
      ])
      const items = Array.isArray(channels?.items) ? channels.items : []
      return { success: true, message: '', setup: { order, channels: items, receivableNodes: Array.isArray(nodes) ? nodes : [] } }
    }
    case 'status':
    case 'query': {
      if (!paymentOrderID) throw new Error('缺少支付订单标识')
      if (request.action === 'query') await orderPaymentIntentsApi.queryUnifiedPaymentIntent(paymentOrderID).catch(() => undefined)
      return { success: true, message: '', intent: await orderPaymentIntentsApi.getUnifiedPaymentIntent(paymentOrderID) }
    }
    case 'replace':
      await orderPaymentIntentsApi.replaceUnifiedOrderPaymentIntent(orderID)
      return { success: true, message: '' }
    case 'create': {
      if (!request.payload) throw new Error('缺少线上收款参数')
      return { success: true, message: '', intent: await orderPaymentIntentsApi.createUnifiedOrderPaymentIntent(orderID, request.payload) }
    }
    default:
      throw new Error(TEXT_ONLINE_FAILED)
  }
}

export function startOnlinePaymentResponder(): () => void {
  return answerGuarded(orderOnlinePaymentTopic, {
    permission: 'payment.order.create',
    denied: TEXT_ONLINE_DENIED,
    work: async (request) => (await answerOnlinePayment(request)) as never,
  })
}

registerMainWindowHandler('order-online-payment', startOnlinePaymentResponder)
